#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace resolver {

// Where a URL's file lives in the cache: `<cache>/<protocol>/[user@]<rest>`
// with characters outside a safe set %-encoded, the layout the JVM resolver
// shares. A "file:" URL names its own file, which is used in place. Fails with
// IllegalArgumentException for a URL whose protocol is not http, https or
// file, without an absolute path, or with "." or ".." segments.
std::filesystem::path localFile(const std::filesystem::path& cache, const std::string& url,
                                const std::optional<std::string>& user = std::nullopt);

// The file named by a "file:" URL (percent escapes decoded), or none for other URLs.
std::optional<std::filesystem::path> fileUrlPath(const std::string& url);

// The side file "." + name + "__" + key next to `file` (".foo.jar__sha1").
std::filesystem::path auxiliaryFile(const std::filesystem::path& file, const std::string& key);

// Deletes every side file "." + name + "__*" of `file`; what cannot be
// deleted is left.
void removeAuxiliaryFiles(const std::filesystem::path& file);

// Deletes a cached file with its side files ("." + name + "__*" and
// ".NAME.checked"), so that the next fetch starts afresh.
void removeCachedFile(const std::filesystem::path& file);

// The hidden sibling "." + name + suffix (".foo.jar.part", ".foo.jar.checked").
std::filesystem::path hiddenSibling(const std::filesystem::path& file, const std::string& suffix);

}  // namespace resolver
