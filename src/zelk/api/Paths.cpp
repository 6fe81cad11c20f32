#include "zelk/api/Paths.hpp"

#include <algorithm>
#include <string_view>

#include "base/lang/Throwable.hpp"

namespace zelk::api {

namespace {

// Whether normalizing gives `path` back unchanged: "/"-separated names, none
// of them empty, "." or "..". Most paths the launcher handles are such, and
// taking them apart and joining them again is a good part of a warm run.
bool alreadyNormal(std::string_view text) {
  if constexpr (Paths::Path::preferred_separator != '/') return false;
  if (text == "/") return true;
  size_t start = text.starts_with('/') ? 1 : 0;
  if (start == text.size()) return false;
  while (start <= text.size()) {
    size_t end = std::min(text.find('/', start), text.size());
    std::string_view name(text.data() + start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

Paths::Path normalized(const Paths::Path& path, bool failAboveRoot) {
  if (alreadyNormal(path.native())) return path;
  std::vector<std::string> kept;
  for (const Paths::Path& part : path.relative_path()) {
    std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      kept.push_back(std::move(name));
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!path.is_absolute()) {
      kept.push_back(std::move(name));
    } else if (failAboveRoot) {
      throw lang::IllegalArgumentException("Path climbs above the file-system root: " + path.string());
    }
  }
  Paths::Path result = path.root_path();
  for (const std::string& name : kept) result /= name;
  return result;
}

}  // namespace

Paths::Path Paths::normalize(const Path& path) { return normalized(path, true); }

Paths::Path Paths::normalizeAtRoot(const Path& path) { return normalized(path, false); }

bool Paths::isNormal(std::string_view text) { return alreadyNormal(text); }

Paths::Path Paths::resolve(const Path& base, const Path& path) {
  return normalize(path.is_absolute() ? path : base / path);
}

std::vector<std::string> Paths::names(const Path& path) {
  // The path's own parts after its root, without making the relative path.
  auto part = path.begin();
  if (path.has_root_name()) ++part;
  if (path.has_root_directory()) ++part;
  std::vector<std::string> result;
  for (; part != path.end(); ++part)
    if (!part->empty()) result.push_back(part->string());
  return result;
}

bool Paths::startsWith(const Path& path, const Path& root) {
  if (path.root_path() != root.root_path()) return false;
  std::vector<std::string> pathNames = names(path);
  std::vector<std::string> rootNames = names(root);
  if (rootNames.size() > pathNames.size()) return false;
  return std::equal(rootNames.begin(), rootNames.end(), pathNames.begin());
}

}  // namespace zelk::api
