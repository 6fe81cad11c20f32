#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelk::launcher {

struct ZelkProcessLauncher {
  // The values of configuration key `key` in the workspace: the option file
  // ".<key>", else ".config/<key>", else the key in the header of the first
  // existing of build.zelk.yaml, build.zelk. The first source that exists
  // wins, even when it yields no value; none gives no values.
  static std::vector<std::string> loadZelkConfig(const std::string& key, const std::filesystem::path& workDir);

  // The values of `key` in a header text (one text or a list of texts), each
  // interpolated with `env`.
  static std::vector<std::string> parseConfigFromHeader(const std::string& header, const std::string& key,
                                                        const std::map<std::string, std::string>& env);

  // JVM selection. The id is the first value of zelk-jvm-version, else the
  // default of the build information; "system" is the java on the search path.
  using Env = std::map<std::string, std::string>;

  // The major version the JVM id names: "zulu:25" and "name:25.0.4" give 25,
  // "system" and ids without a leading number in their version give none.
  static std::optional<int32_t> resolvedJvmMajor(const std::filesystem::path& workspace);
  static std::optional<int32_t> jvmMajorOf(const std::string& id);
  // The home of the configured JVM, provisioned (with zelk-jvm-index-version
  // and the repositories) into the caches of the regular output directory of
  // `env`; none for "system".
  static std::optional<std::filesystem::path> javaHome(const Env& env, const std::filesystem::path& workspace,
                                                       const std::vector<std::string>& repositories);
  // javaHome when zelk-jvm-version has a value, else none: a JVM chosen only
  // by default is not announced to children as JAVA_HOME.
  static std::optional<std::filesystem::path> configuredJavaHome(const Env& env, const std::filesystem::path& workspace,
                                                                 const std::vector<std::string>& repositories);
  // The java executable of javaHome, or "java" (found on the search path) for none.
  static std::string javaExe(const Env& env, const std::filesystem::path& workspace,
                             const std::vector<std::string>& repositories);
  // The values of zelk-jvm-opts, then JAVA_OPTS and JDK_JAVA_OPTIONS of `env`
  // split as a shell splits them.
  static std::vector<std::string> computeJvmOpts(const std::filesystem::path& workspace, const Env& env);
  // Whether os.name starts with "Windows", case included.
  static bool isWin();
};

}  // namespace zelk::launcher
