#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace resolver::jvm {

// The user's resolver cache folder, which holds the download cache ("v1") and
// the archive cache ("arc"): $XDG_CACHE_HOME/coursier or ~/.cache/coursier on
// Linux, ~/Library/Caches/Coursier on macOS, %LOCALAPPDATA%\Coursier\cache on Windows.
std::filesystem::path resolverCacheBase(const std::map<std::string, std::string>& env);

}  // namespace resolver::jvm
