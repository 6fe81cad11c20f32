#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::client {

// Versions of what the launcher provisions, read once from the embedded
// resource "zelk/client/Versions.buildinfo.properties" on the first read of any value.
class Versions {
 public:
  struct Values {
    std::optional<std::string> coursierJvmIndexVersion;
    std::optional<std::string> jlineNativeVersion;
  };

  static const std::optional<std::string>& coursierJvmIndexVersion() { return values().coursierJvmIndexVersion; }
  static const std::optional<std::string>& jlineNativeVersion() { return values().jlineNativeVersion; }

  // Parses the resource's bytes (absent when there is no such resource).
  static Values load(std::optional<std::string_view> resource);

 private:
  static const Values& values();
};

}  // namespace zelk::client
