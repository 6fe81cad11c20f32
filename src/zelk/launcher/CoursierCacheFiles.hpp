#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelk/api/JsonFormat.hpp"

// What CoursierClient's two cache files hold besides their values' paths:
// the keys that decide whether a file is reused, and the class path's format.
namespace zelk::launcher {

// Texts in ascending order of their UTF-16 code units.
std::vector<std::string> sortedRepositories(std::vector<std::string> repositories);

// The key of the class-path cache file: the version, a blank, the entries
// of COURSIER_REPOSITORIES (absent: none) in reverse order and the sorted
// configured repositories, all joined by "|".
std::string classPathKey(const std::string& version, const std::optional<std::string>& coursierRepositories,
                         const std::vector<std::string>& repositories);

// The key of the JVM cache file: the id, ":", the index version, ":", the
// sorted configured repositories joined by ":".
std::string javaHomeKey(const std::string& id, const std::string& indexVersion,
                        const std::vector<std::string>& repositories);

// The JSON format of a class path, the absolute texts of its files: an array
// of paths in the shared path format (their absolute texts under the raw
// path serializer that the launcher runs with). A text that is absolute and
// normal already is read as it stands: no path is built for it.
const api::JsonFormat<std::vector<std::string>>& classPathFormat();

}  // namespace zelk::launcher
