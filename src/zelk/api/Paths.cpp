#include "zelk/api/Paths.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/lang/Throwable.hpp"

namespace zelk::api {

namespace {

// Sixteen bytes of a path text, through the compiler's vector extension
// (plain SSE2 on x86-64): class paths of a thousand long paths are tested at
// each command.
using PathBlock = unsigned char __attribute__((vector_size(16)));

PathBlock pathBlockAt(const char* at) {
  PathBlock block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

// Whether one of the 16 bytes from `at` is a "/" followed by "/", "./" or
// "../". Reads 19 bytes.
bool oddNameInPathBlock(const char* at) {
  PathBlock here = pathBlockAt(at), next = pathBlockAt(at + 1), second = pathBlockAt(at + 2),
            third = pathBlockAt(at + 3);
  auto odd = (here == '/') & ((next == '/') | ((next == '.') & ((second == '/') | ((second == '.') & (third == '/')))));
  std::uint64_t halves[2];
  std::memcpy(halves, &odd, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Whether normalizing gives `path` back unchanged: "/"-separated names, none
// of them empty, "." or "..". Most paths the launcher handles are such, and
// taking them apart and joining them again is a good part of a warm run.
// Seen with a "/" before it (when relative) and one after it, such a text has
// no "/" that "/", "./" or "../" follows: tested in a copy so framed, with
// zeros after it for the reads past its end.
bool alreadyNormal(std::string_view text) {
  if constexpr (Paths::Path::preferred_separator != '/') return false;
  if (text == "/") return true;
  constexpr size_t kPast = 3 + sizeof(PathBlock);
  char local[512];
  std::string longer;
  char* framed = local;
  if (text.size() + 2 + kPast > sizeof local) {
    longer.resize(text.size() + 2 + kPast);
    framed = longer.data();
  }
  size_t length = 0;
  if (!text.starts_with('/')) framed[length++] = '/';
  std::memcpy(framed + length, text.data(), text.size());
  length += text.size();
  framed[length++] = '/';
  std::memset(framed + length, 0, kPast);
  for (size_t at = 0; at < length; at += sizeof(PathBlock))
    if (oddNameInPathBlock(framed + at)) return false;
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
