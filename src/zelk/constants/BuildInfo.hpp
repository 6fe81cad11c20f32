#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::constants {

// Build information of the launcher, read once from the embedded resource
// "zelk/constants/BuildInfo.buildinfo.properties" on the first read of any value.
class BuildInfo {
 public:
  struct Values {
    std::optional<std::string> coursierJvmIndexVersion;
    std::optional<std::string> defaultJvmVersion;
    std::optional<std::string> zelkBinPlatform;
    std::optional<std::string> zelkDocUrl;
    std::optional<std::string> zelkVersion;
  };

  static const std::optional<std::string>& coursierJvmIndexVersion() { return values().coursierJvmIndexVersion; }
  static const std::optional<std::string>& defaultJvmVersion() { return values().defaultJvmVersion; }
  static const std::optional<std::string>& zelkBinPlatform() { return values().zelkBinPlatform; }
  static const std::optional<std::string>& zelkDocUrl() { return values().zelkDocUrl; }
  static const std::optional<std::string>& zelkVersion() { return values().zelkVersion; }

  // Parses the resource's bytes (absent when there is no such resource).
  static Values load(std::optional<std::string_view> resource);

 private:
  static const Values& values();
};

}  // namespace zelk::constants
