#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::api {

// Lexical operations of the shared path type (absolute, normalised paths).
// Nothing here reads the file system.
struct Paths {
  using Path = std::filesystem::path;

  // Drops "." and empty segments and applies ".." to the segment before it. A
  // relative path keeps its leading "..". An absolute path whose ".." climbs
  // above the root fails with an IllegalArgumentException.
  static Path normalize(Path path);
  // The same, but ".." at the root stays at the root, as platform paths do.
  static Path normalizeAtRoot(Path path);
  // Whether the text is made of names, none of them empty, "." or "..": then
  // normalizing its path gives it back unchanged.
  static bool isNormal(std::string_view text);

  // `path` when it is absolute, else `path` appended to `base`; normalised
  // (climbing above the root fails).
  static Path resolve(const Path& base, const Path& path);

  // The names after the root: "/" has none, "/a/b" has "a" and "b".
  static std::vector<std::string> names(const Path& path);
  static size_t depth(const Path& path);

  // Whether `root`'s names are the leading names of `path` (a root lies in itself).
  static bool startsWith(const Path& path, const Path& root);
};

}  // namespace zelk::api
