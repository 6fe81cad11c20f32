/*
 * Turns paths into absolute, normalised or link-resolved forms, falling back to the given path
 * where resolving does not work out.
 */
#include "zelk/api/PathRef.hpp"

#include <deque>
#include <system_error>

#include "platform/Files.hpp"
#include "platform/System.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::api {

namespace fs = std::filesystem;

PathRef::Path PathRef::toAbsNioPath(const Path& path) {
  return Paths::normalizeAtRoot(path.is_absolute() ? path : Path(platform::currentDirectory()) / path);
}

std::string PathRef::toAbsString(const Path& path) { return toAbsNioPath(path).string(); }

PathRef::Path PathRef::toResolvedOsPath(const Path& path) {
  std::error_code error;
  Path real = fs::canonical(path, error);
  return error ? path : real;
}

PathRef::Path PathRef::toResolvedOsPathAnchored(const Path& path, const Path& anchor) {
  Path resolvedAnchor = toResolvedOsPath(anchor);
  Path current = path;
  std::deque<Path> stripped;
  // Stripped names go to the front, which keeps their order. The loop ends at the root at the
  // latest.
  while (!platform::existsFollowingLinks(current) && current.has_relative_path()) {
    stripped.push_front(current.filename());
    current = current.parent_path();
  }
  Path resolvedCurrent = toResolvedOsPath(current);
  if (!Paths::startsWith(resolvedCurrent, resolvedAnchor)) return path;
  Path result = anchor;
  std::vector<std::string> names = Paths::names(resolvedCurrent);
  // Skips the anchor's own names: if anchor "/link" resolves to "/real", then "/real/a/new" with
  // "new" missing becomes "/link/a/new".
  for (size_t i = Paths::depth(resolvedAnchor); i < names.size(); ++i) result /= names[i];
  for (const Path& name : stripped) result /= name;
  return result;
}

}  // namespace zelk::api
