#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::util {

// Build information of the option table, read once from the embedded resource
// "zelk/util/BuildInfo.buildinfo.properties" on the first read of any value.
class BuildInfo {
 public:
  struct Values {
    std::optional<std::string> zelkBinPlatform;
    std::optional<std::string> zelkVersion;
    std::optional<std::string> toolchainVersion;
    std::optional<std::string> toolchainWorkerVersion;
    std::optional<std::string> toolchainWorker212Version;
  };

  static const std::optional<std::string>& zelkBinPlatform() { return values().zelkBinPlatform; }
  static const std::optional<std::string>& zelkVersion() { return values().zelkVersion; }
  static const std::optional<std::string>& toolchainVersion() { return values().toolchainVersion; }
  static const std::optional<std::string>& toolchainWorkerVersion() { return values().toolchainWorkerVersion; }
  static const std::optional<std::string>& toolchainWorker212Version() { return values().toolchainWorker212Version; }

  // Parses the resource's bytes (absent when there is no such resource).
  static Values load(std::optional<std::string_view> resource);

 private:
  static const Values& values();
};

}  // namespace zelk::util
