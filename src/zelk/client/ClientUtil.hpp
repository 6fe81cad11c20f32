#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zelk::client {

struct ClientUtil {
  using Env = std::map<std::string, std::string>;

  // The system properties that travel to the engine: all but those whose
  // first dot-separated name segment is user, jdk, file, java, os, sun,
  // native, line or path (compared exactly), with their current values.
  static std::map<std::string, std::string> getUserSetProperties();

  // The lines of an option file (UTF-8), without those that are blank or
  // start with "#" once trimmed, each kept line untrimmed and interpolated
  // with `env`. A missing file gives no lines; a file that cannot be read, and
  // a variable that `env` lacks, fail.
  static std::vector<std::string> readOptsFileLines(const std::filesystem::path& file, const Env& env);
};

}  // namespace zelk::client
