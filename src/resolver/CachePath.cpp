/*
 * Maps a repository URL to the place of its file in the cache and names or deletes the hidden
 * files kept beside it. The mapping rests on text alone and leaves the disk untouched: a "file:"
 * URL gives its own path, while an http or https one is escaped piece by piece into one string,
 * which is checked for dot segments before it becomes a path. The removal helpers do touch the
 * disk and pass over what they cannot delete.
 */
#include "resolver/CachePath.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/lang/Throwable.hpp"
#include "resolver/Url.hpp"

namespace resolver {

namespace {

// '/' is left out so that the URL's folders stay folders; '%' is in, so an escape already in the
// URL is escaped again: "a%20b" becomes "a%2520b".
constexpr std::string_view kEscaped = " %$&+,:;=?@<>#";

// Appends `text` to `out` with the characters a cache path escapes %-encoded.
void appendEscaped(std::string& out, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  // Unsigned, since a negative char would give an index outside the digits; the byte 0xC3 gives
  // "%C3".
  for (unsigned char c : text) {
    if (c > 128 || kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Looks at whole segments only, so "..." and ".m2" pass. The loop runs up to and including the
// size, so the last segment is looked at too.
bool hasRedundantSegment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

bool isCachedScheme(std::string_view scheme) {
  auto equalsIgnoringCase = [&](std::string_view known) {
    return scheme.size() == known.size() && std::equal(scheme.begin(), scheme.end(), known.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  };
  return equalsIgnoringCase("http") || equalsIgnoringCase("https");
}

}  // namespace

std::optional<std::filesystem::path> fileUrlPath(const std::string& url) {
  if (url.rfind("file:/", 0) != 0) return std::nullopt;
  // Drops "file:" but keeps the slash after it.
  std::string_view rest = std::string_view(url).substr(5);
  // file:///x and file://localhost/x name /x; file:/x does too.
  if (rest.rfind("//", 0) == 0) {
    size_t slash = rest.find('/', 2);
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  return std::filesystem::path(percentDecode(rest));
}

std::filesystem::path localFile(const std::filesystem::path& cache, const std::string& url,
                                const std::optional<std::string>& user) {
  if (auto local = fileUrlPath(url)) return *local;
  size_t colon = url.find(':');
  if (colon == std::string::npos) throw zelk::lang::IllegalArgumentException("No protocol found in URL " + url);
  std::string_view protocol = std::string_view(url).substr(0, colon);
  // Only what the cache downloads has a place in it; any other text before
  // the colon ("", "/etc") could name a folder outside the cache.
  if (!isCachedScheme(protocol))
    throw zelk::lang::IllegalArgumentException("URL " + url + " has no protocol the cache knows (http, https, file)");
  std::string_view remaining = std::string_view(url).substr(colon + 1);
  if (remaining.rfind("///", 0) == 0)
    remaining.remove_prefix(3);
  else if (remaining.rfind("/", 0) == 0)
    remaining.remove_prefix(1);
  else
    throw zelk::lang::IllegalArgumentException("URL " + url + " doesn't contain an absolute path");
  while (!remaining.empty() && remaining.front() == '/') remaining.remove_prefix(1);
  // Built as one string under the cache's folder, and made a path once: this
  // runs for every file of a warm run.
  std::string local = cache.native();
  if (!local.empty() && local.back() != '/') local += '/';
  // The dot check starts here, so a cache folder that itself has ".." in its path is accepted.
  size_t relative = local.size();
  local.reserve(relative + url.size() + (user ? 3 * user->size() + 3 : 0) + 16);
  appendEscaped(local, protocol);
  local += '/';
  if (user) {
    appendEscaped(local, *user);
    appendEscaped(local, "@");
  }
  appendEscaped(local, remaining);
  // A URL ending in a slash gets a file name inside that folder, so the folder can still hold the
  // files below it.
  if (!remaining.empty() && remaining.back() == '/') local += ".directory";
  if (hasRedundantSegment(std::string_view(local).substr(relative)))
    throw zelk::lang::IllegalArgumentException(url + " contains at least one redundant path element");
  return std::filesystem::path(std::move(local));
}

std::filesystem::path auxiliaryFile(const std::filesystem::path& file, const std::string& key) {
  return file.parent_path() / ("." + file.filename().string() + "__" + key);
}

void removeAuxiliaryFiles(const std::filesystem::path& file) {
  // The "__" keeps other hidden siblings, such as ".foo.jar.part", out of the match, while
  // ".foo.jar__sha1.computed" is in it.
  std::string prefix = "." + file.filename().string() + "__";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
    if (entry.path().filename().string().starts_with(prefix)) std::filesystem::remove(entry.path(), ignored);
}

// The ".checked" file lacks the "__" that removeAuxiliaryFiles looks for, so it is removed by
// name.
void removeCachedFile(const std::filesystem::path& file) {
  removeAuxiliaryFiles(file);
  std::error_code ignored;
  std::filesystem::remove(hiddenSibling(file, ".checked"), ignored);
  std::filesystem::remove(file, ignored);
}

std::filesystem::path hiddenSibling(const std::filesystem::path& file, const std::string& suffix) {
  return file.parent_path() / ("." + file.filename().string() + suffix);
}

}  // namespace resolver
