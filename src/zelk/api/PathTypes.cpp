#include "zelk/api/PathTypes.hpp"

#include <cctype>
#include <system_error>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::api {

namespace {

ZELK_FAILURE_TYPE(FileSystemNotFoundException, lang::RuntimeException, "java.nio.file.FileSystemNotFoundException");

std::string joined(const std::vector<std::string>& names, size_t ups) {
  std::string text;
  for (size_t i = 0; i < ups; ++i) text += text.empty() ? ".." : "/..";
  for (const std::string& name : names) text += (text.empty() ? "" : "/") + name;
  return text;
}

}  // namespace

void RelPath::checkSegment(const std::string& name) {
  if (name.empty()) throw lang::IllegalArgumentException("Invalid path segment \"\": a name must not be empty");
  if (name == "." || name == ".." || name.find('/') != std::string::npos)
    throw lang::IllegalArgumentException("Invalid path segment \"" + name + "\": a name must be a single segment");
}

RelPath RelPath::parse(const std::filesystem::path& relative) {
  if (relative.is_absolute()) throw lang::IllegalArgumentException(relative.string() + " is not a relative path");
  RelPath result;
  for (const std::string& name : Paths::names(Paths::normalize(relative))) {
    if (name == "..")
      ++result.ups;
    else
      result.segments.push_back(name);
  }
  return result;
}

RelPath RelPath::operator/(const std::string& name) const {
  checkSegment(name);
  RelPath result = *this;
  result.segments.push_back(name);
  return result;
}

std::filesystem::path RelPath::appendTo(const std::filesystem::path& base) const {
  std::filesystem::path result = base;
  for (int32_t i = 0; i < ups; ++i) {
    // Checked before each step, because the root's parent is the root itself: from "/a", two steps
    // reach "/" and then fail.
    if (!result.has_relative_path())
      throw lang::IllegalArgumentException("Path climbs above the file-system root: " + base.string() + "/" +
                                           toString());
    result = result.parent_path();
  }
  for (const std::string& name : segments) result /= name;
  return result;
}

std::string RelPath::toString() const { return joined(segments, static_cast<size_t>(ups)); }

SubPath SubPath::parse(const std::filesystem::path& relative) {
  RelPath rel = RelPath::parse(relative);
  if (rel.ups > 0) throw lang::IllegalArgumentException(relative.string() + " climbs up out of its base");
  return SubPath{std::move(rel.segments)};
}

std::string SubPath::toString() const { return joined(segments, 0); }

namespace {

// The slash is kept so that separators survive encoding. "%", "?" and "#" are not, so toPath
// cannot take them for syntax.
bool unreserved(unsigned char c) {
  return std::isalnum(c) || std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

Uri Uri::ofPath(const std::filesystem::path& absolute) {
  static const char* hex = "0123456789ABCDEF";
  std::string text = "file://";
  for (unsigned char c : absolute.string()) {
    if (unreserved(c)) {
      text += static_cast<char>(c);
    } else {
      text += '%';
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  std::error_code ignored;
  // A lookup error counts as not being a folder; the root already ends with "/".
  if (std::filesystem::is_directory(absolute, ignored) && !text.ends_with("/")) text += '/';
  return {text};
}

std::filesystem::path Uri::toPath() const {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) throw lang::IllegalArgumentException("URI is not absolute: " + text);
  std::string scheme = toolbox::asciiLower(std::string_view(text).substr(0, colon));
  if (scheme != "file") throw FileSystemNotFoundException("Provider \"" + scheme + "\" not installed");
  std::string rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    size_t slash = rest.find('/', 2);
    // The authority ends at the next slash: "//localhost/a" gives "localhost" and leaves "/a".
    // Without a slash nothing is left, and the "/" check below fails.
    std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!authority.empty() && authority != "localhost")
      throw lang::IllegalArgumentException("URI has an authority component: " + text);
    rest = slash == std::string::npos ? "" : rest.substr(slash);
  }
  // Tested before decoding, so an escaped "%3F" in a name is accepted.
  if (rest.find_first_of("?#") != std::string::npos)
    throw lang::IllegalArgumentException("URI has a query or fragment component: " + text);
  if (!rest.starts_with("/")) throw lang::IllegalArgumentException("URI is not hierarchical: " + text);
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // An escape cut off by the end of the text, such as "%4", gives -1 and fails.
    int high = i + 2 < rest.size() ? toolbox::hexValue(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? toolbox::hexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0) throw lang::IllegalArgumentException("Malformed escape pair in URI: " + text);
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Normalised after decoding, so escaped dots count too; ".." at the root is dropped, not an
  // error.
  return Paths::normalizeAtRoot(decoded);
}

}  // namespace zelk::api
