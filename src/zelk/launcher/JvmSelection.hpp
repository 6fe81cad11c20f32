#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelk/launcher/ZelkProcessLauncher.hpp"

// The steps of JVM selection that the engine's command line builds on.
namespace zelk::launcher {

// The workspace's JVM id: the first value of zelk-jvm-version, else the
// default of the build information.
std::string jvmId(const std::filesystem::path& workspace);
// The major version the JVM id names: "zulu:25" and "name:25.0.4" give 25,
// "system" and ids without a leading number in their version give none.
std::optional<int32_t> jvmMajorOf(const std::string& id);
// jvmMajorOf of the workspace's JVM id.
std::optional<int32_t> resolvedJvmMajor(const std::filesystem::path& workspace);
// javaHome when zelk-jvm-version has a value, else none: a JVM chosen only
// by default is not announced to children as JAVA_HOME.
std::optional<std::filesystem::path> configuredJavaHome(const RunContext& run,
                                                        const std::vector<std::string>& repositories);
// The java executable of javaHome, or "java" (found on the search path) for none.
std::string javaExe(const RunContext& run, const std::vector<std::string>& repositories);

}  // namespace zelk::launcher
