/*
 * Turns the HTML page of a directory listing into the names of the listing's direct children.
 * `pageLinks` scans for anchor tags without building a document tree and collects their decoded
 * href values. `listingEntries` makes each one relative to the listing URL, keeps single path
 * segments and decodes their percent escapes. The names come from the page, so each is tested once
 * more after decoding.
 */
#include "resolver/DirectoryListing.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "base/lang/Utf8.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "resolver/Url.hpp"

namespace resolver {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The character reference at the start of `text` ("&amp;", "&#47;",
// "&#x2F;"): what it stands for and its length; none for anything else.
bool readReference(std::string_view text, std::string& out, size_t& length) {
  static const std::pair<std::string_view, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : named) {
    if (text.substr(0, name.size()) == name) {
      out += c;
      length = name.size();
      return true;
    }
  }
  if (text.substr(0, 2) != "&#") return false;
  bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
  size_t i = hex ? 3 : 2;
  uint32_t code = 0;
  size_t digits = 0;
  // At most eight digits keep `code` within 32 bits; a longer number meets no ";" here and stays
  // plain text. "&#x2F;" has two digits, 2 * 16 + 15 = 47, which is "/".
  for (; i < text.size() && digits < 8; ++i, ++digits) {
    char c = text[i];
    int value = hex ? zelk::toolbox::hexValue(c) : std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : -1;
    if (value < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
  }
  if (digits == 0 || i >= text.size() || text[i] != ';') return false;
  // Zero, surrogates and numbers past U+10FFFF become the replacement character; the last two have
  // no valid UTF-8 form.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  zelk::lang::appendUtf8(out, code);
  length = i + 1;
  return true;
}

std::string decodeReferences(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    // What a reference yields is not read again: "&amp;lt;" gives "&lt;". An "&" that starts no
    // known reference is copied as it is.
    if (text[i] == '&' && readReference(text.substr(i), out, length)) {
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Reads the attributes of a tag from `i` (just after its name) to its ">",
// keeping the first href value. Returns the index after the tag.
size_t readAttributes(std::string_view html, size_t i, std::optional<std::string>& href) {
  const size_t n = html.size();
  while (i < n) {
    while (i < n && (isSpace(html[i]) || html[i] == '/')) ++i;
    if (i >= n || html[i] == '>') return i + 1;
    size_t nameStart = i;
    while (i < n && !isSpace(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string name = zelk::toolbox::asciiLower(html.substr(nameStart, i - nameStart));
    while (i < n && isSpace(html[i])) ++i;
    // An attribute without a value: the loop goes on with what follows, so a later href in the
    // same tag is still found.
    if (i >= n || html[i] != '=') continue;
    ++i;
    while (i < n && isSpace(html[i])) ++i;
    size_t valueStart = i, valueEnd;
    if (i < n && (html[i] == '"' || html[i] == '\'')) {
      char quote = html[i];
      valueStart = i + 1;
      // A quoted value may hold blanks and ">"; without its closing quote it runs to the end of
      // the page.
      valueEnd = std::min(html.find(quote, valueStart), n);
      i = valueEnd + 1;
    } else {
      while (i < n && !isSpace(html[i]) && html[i] != '>') ++i;
      valueEnd = i;
    }
    if (name == "href" && !href) href = decodeReferences(html.substr(valueStart, valueEnd - valueStart));
  }
  return n;
}

// The scheme and authority of an absolute URL, lower-cased; empty for other links.
std::string origin(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return "";
  for (char c : url.substr(0, scheme))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') return "";
  return zelk::toolbox::asciiLower(url.substr(0, url.find('/', scheme + 3)));
}

// `link` relative to the listing, or none when it leads elsewhere.
std::optional<std::string> relativeToListing(std::string link, const std::string& listingUrl) {
  // Cut first, so a sort link such as "?C=N" becomes empty and is skipped later, and a "/" or ":"
  // in a query is not taken for part of the path.
  link = link.substr(0, link.find_first_of("?#"));
  std::string listingOrigin = origin(listingUrl);
  // Lower-casing keeps the length, so the origin's size also fits the URL as written, whose path
  // keeps its case.
  std::string listingPath = listingUrl.substr(listingOrigin.size());
  if (link.rfind("//", 0) == 0) link = listingUrl.substr(0, listingUrl.find("://") + 1) + link;
  std::string linkOrigin = origin(link);
  if (!linkOrigin.empty()) {
    if (linkOrigin != listingOrigin) return std::nullopt;
    link = link.substr(linkOrigin.size());
  }
  if (!link.empty() && link.front() == '/') {
    // For a listing at "/m2/", "/m2/a.jar" becomes "a.jar", while the parent link "/" does not
    // start with the path and is dropped.
    if (link.rfind(listingPath, 0) != 0) return std::nullopt;
    return link.substr(listingPath.size());
  }
  // A ":" marks a scheme only before the first "/", so "./a:b" gets through as a file name.
  if (link.find(':') != std::string::npos && link.find(':') < link.find('/'))
    return std::nullopt;  // mailto: and the like
  if (link.rfind("./", 0) == 0) link = link.substr(2);
  return link;
}

}  // namespace

std::vector<std::string> pageLinks(std::string_view html) {
  std::vector<std::string> links;
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      size_t end = html.find("-->", i + 4);
      // An unclosed comment hides the rest of the page.
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    ++i;
    // The character after the letter counts too, so "abbr" and "area" tags are not taken for
    // anchors.
    bool anchor = i < html.size() && (html[i] == 'a' || html[i] == 'A') &&
                  (i + 1 == html.size() || isSpace(html[i + 1]) || html[i + 1] == '>' || html[i + 1] == '/');
    if (!anchor) continue;
    std::optional<std::string> href;
    i = readAttributes(html, i + 1, href);
    if (href) links.push_back(std::move(*href));
  }
  return links;
}

std::vector<std::string> listingEntries(std::string_view html, const std::string& listingUrl) {
  std::vector<std::string> entries;
  std::unordered_set<std::string> seen;
  for (const std::string& link : pageLinks(html)) {
    auto relative = relativeToListing(link, listingUrl);
    if (!relative || relative->empty()) continue;
    bool directory = relative->back() == '/';
    std::string_view raw(*relative);
    if (directory) raw.remove_suffix(1);
    if (raw.empty() || raw.find('/') != std::string_view::npos) continue;
    std::string name = percentDecode(raw);
    // Decoding can bring back what the test above ruled out: "a%2Fb" becomes "a/b" and "%2E%2E"
    // becomes "..", so the decoded name is tested again.
    bool unsafe = name == "." || name == ".." || std::any_of(name.begin(), name.end(), [](char c) {
                    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                  });
    if (unsafe) continue;
    // The "/" goes back on before the duplicate test, so a file "a" and a directory "a/" are both
    // kept.
    if (directory) name += '/';
    if (seen.insert(name).second) entries.push_back(std::move(name));
  }
  return entries;
}

}  // namespace resolver
