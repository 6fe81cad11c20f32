#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json/Value.hpp"
#include "zelk/api/JsonFormat.hpp"
#include "zelk/api/daemon/Result.hpp"

namespace zelk::internal {

// Reading the build header as YAML and decoding its keys.
struct Util {
  // The keys of a header with their JSON values; of two equal keys the later counts.
  using HeaderMap = std::map<std::string, json::Value>;
  using Env = std::map<std::string, std::string>;

  // Reads a header text as a header map. A failure names, in its error text,
  // the YAML problem (with line and column) or the JSON path that could not
  // be read; `fileName` names the header (below the workspace root) in it.
  static api::daemon::Result::Of<HeaderMap> parseYaml0(const std::string& fileName, const std::string& text);

  // The header map of `text`, or a ZelkException "Failed parsing build header: " + the failure's error.
  // A run looks many keys up in the same header: the map of the last text read is kept.
  static std::shared_ptr<const HeaderMap> readHeaderMap(const std::string& text);

  // The value of `key` in the header `text` read with `format`, or
  // `defaultValue` when the header lacks the key. A value the format rejects
  // fails with a json::TraceException naming the JSON path within the value.
  template <class T>
  static T parseBuildHeaderValue(const std::string& text, const std::string& key, T defaultValue,
                                 const api::JsonFormat<T>& format) {
    std::shared_ptr<const HeaderMap> header = readHeaderMap(text);
    auto it = header->find(key);
    if (it == header->end()) return defaultValue;
    return format.decode(it->second);
  }

  // The environment that interpolates configuration text: the process
  // environment with PWD, PWD_URI, WORKSPACE, ZELK_VERSION and ZELK_BIN_PLATFORM set;
  // the same object while neither the environment nor `workDir` change.
  static std::shared_ptr<const Env> envForInterpolation(const std::filesystem::path& workDir);

  // The boolean `key` of the header of the first of `fileNames` that exists in
  // `workDir`: "true" or "false" in any letter case; null, an absent key or no
  // such file give false; any other value fails.
  static bool readBooleanFromBuildHeader(const std::filesystem::path& workDir, const std::string& key,
                                         const std::vector<std::string>& fileNames);
};

}  // namespace zelk::internal
