#pragma once

#include <filesystem>
#include <string>

namespace zelk::api {

// Path forms shared by the launcher. They read the file system (existence,
// real paths) and never write to it.
struct PathRef {
  using Path = std::filesystem::path;

  // Absolute (a relative path against the current directory) and normalised
  // lexically; ".." at the root stays at the root.
  static Path toAbsNioPath(const Path& path);
  // The text of toAbsNioPath: "/" and the names joined by "/"; the root is "/".
  static std::string toAbsString(const Path& path);
  // The real path, every link resolved; the path unchanged when that fails
  // (a missing path, a loop of links, no permission).
  static Path toResolvedOsPath(const Path& path);
  // The real location of `path` expressed below `anchor`'s own spelling: the
  // missing tail of `path` is set aside, the existing part resolved, and when
  // that lies at or below the resolved anchor the result is `anchor`, the
  // names below it and the tail again. Otherwise `path` itself.
  static Path toResolvedOsPathAnchored(const Path& path, const Path& anchor);
};

}  // namespace zelk::api
