#include "zelk/api/Paths.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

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

// Takes the path by value: a normal one, most often a temporary, is moved
// back out.
Paths::Path normalized(Paths::Path path, bool failAboveRoot) {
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

// The first of the path's own parts after its root.
Paths::Path::iterator firstName(const Paths::Path& path) {
  auto part = path.begin();
  if (path.has_root_name()) ++part;
  if (path.has_root_directory()) ++part;
  return part;
}

// The next name from `part` on (a trailing separator gives an empty part, which is none).
Paths::Path::iterator nextName(Paths::Path::iterator part, const Paths::Path& path) {
  while (part != path.end() && part->empty()) ++part;
  return part;
}

}  // namespace

Paths::Path Paths::normalize(Path path) { return normalized(std::move(path), true); }

Paths::Path Paths::normalizeAtRoot(Path path) { return normalized(std::move(path), false); }

bool Paths::isNormal(std::string_view text) { return alreadyNormal(text); }

Paths::Path Paths::resolve(const Path& base, const Path& path) {
  return normalize(path.is_absolute() ? path : base / path);
}

std::vector<std::string> Paths::names(const Path& path) {
  // The path's own parts after its root, without making the relative path.
  std::vector<std::string> result;
  for (auto part = nextName(firstName(path), path); part != path.end(); part = nextName(++part, path))
    result.push_back(part->string());
  return result;
}

// Both walk the parts that the path holds already, making no names.
size_t Paths::depth(const Path& path) {
  size_t depth = 0;
  for (auto part = nextName(firstName(path), path); part != path.end(); part = nextName(++part, path)) ++depth;
  return depth;
}

bool Paths::startsWith(const Path& path, const Path& root) {
  if (path.root_path() != root.root_path()) return false;
  auto part = nextName(firstName(path), path);
  for (auto name = nextName(firstName(root), root); name != root.end(); name = nextName(++name, root)) {
    if (part == path.end() || part->native() != name->native()) return false;
    part = nextName(++part, path);
  }
  return true;
}

}  // namespace zelk::api
