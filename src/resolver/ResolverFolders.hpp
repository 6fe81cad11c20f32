#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/System.hpp"

// Where the resolver keeps its files and finds its configuration, and the
// lookup that these and its other settings go through.
namespace resolver {

// A setting of the resolver: the environment variable when set (even empty),
// else the system property.
std::optional<std::string> resolverSetting(const platform::Environment& env, const std::string& variable,
                                           const std::string& property);

// The cache's default folder: $XDG_CACHE_HOME/coursier/v1, else ~/.cache/coursier/v1
// (~/Library/Caches/Coursier/v1 on macOS), unless COURSIER_CACHE or the
// coursier.cache property names one.
std::filesystem::path cacheLocation(const platform::Environment& env);

// Where unpacked archives (JVMs) are kept: $XDG_CACHE_HOME/coursier/arc, else
// ~/.cache/coursier/arc (~/Library/Caches/Coursier/arc on macOS), unless
// COURSIER_ARCHIVE_CACHE or the coursier.archive.cache property names one.
std::filesystem::path archiveCacheLocation(const platform::Environment& env);

// What decides a cache folder, for messages: `variable` when the environment
// holds it, else the system property `property` when set, else XDG_CACHE_HOME
// or the home folder.
std::string folderSetting(const platform::Environment& env, const std::string& variable, const std::string& property);

// Makes `folder` (with its parents) unless it is there; fails with an
// IOException that names the folder and `setting` when it cannot be a folder.
void ensureCacheFolder(const std::filesystem::path& folder, const std::string& setting);

// The folders searched for credentials.properties and the like.
std::vector<std::filesystem::path> configDirectories(const platform::Environment& env);

}  // namespace resolver
