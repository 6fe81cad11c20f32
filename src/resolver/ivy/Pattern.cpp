/*
 * Expands Ivy patterns and finds the constant folder they start with. substitute cuts the pattern
 * at its parentheses and passes each piece to fill, which replaces tokens and reports those
 * without a value. The caller decides what a gap means: in an optional part it drops the part,
 * elsewhere it is an error.
 */
#include "resolver/ivy/Pattern.hpp"

#include <vector>

#include "resolver/maven/ResolutionError.hpp"

namespace resolver::ivy {

namespace {

struct Filled {
  std::string text;
  std::vector<std::string> missing;  // tokens without a value
};

[[noreturn]] void malformed(const std::string& pattern, const std::string& why) {
  throw maven::ResolutionError("Malformed Ivy pattern " + pattern + ": " + why);
}

// Fills pattern[begin, end), which holds no optional part.
Filled fill(const std::string& pattern, size_t begin, size_t end, const std::map<std::string, std::string>& values) {
  Filled out;
  for (size_t i = begin; i < end; ++i) {
    char c = pattern[i];
    if (c == ']') malformed(pattern, "']' without '['");
    if (c != '[') {
      out.text += c;
      continue;
    }
    size_t close = pattern.find(']', i);
    // A bracket must close within its own piece, so "[a(b])" is malformed rather than read across
    // the parenthesis.
    if (close == std::string::npos || close >= end) malformed(pattern, "'[' without ']'");
    std::string token = pattern.substr(i + 1, close - i - 1);
    auto it = values.find(token);
    // An empty value counts as missing, which lets an empty classifier drop a part such as
    // "(-[classifier])".
    if (it == values.end() || it->second.empty())
      out.missing.push_back(token);
    else
      out.text += it->second;
    i = close;
  }
  return out;
}

}  // namespace

std::string substitute(const std::string& pattern, const std::map<std::string, std::string>& values) {
  std::string out;
  std::vector<std::string> missing;
  size_t i = 0;
  while (i < pattern.size()) {
    size_t open = pattern.find_first_of("()", i);
    if (open != std::string::npos && pattern[open] == ')') malformed(pattern, "')' without '('");
    Filled plain = fill(pattern, i, open == std::string::npos ? pattern.size() : open, values);
    out += plain.text;
    missing.insert(missing.end(), plain.missing.begin(), plain.missing.end());
    if (open == std::string::npos) break;
    // Looking for either parenthesis catches nesting: a second "(" before the ")" is refused.
    size_t close = pattern.find_first_of("()", open + 1);
    if (close == std::string::npos || pattern[close] == '(') malformed(pattern, "'(' without ')'");
    Filled optional = fill(pattern, open + 1, close, values);
    if (optional.missing.empty()) out += optional.text;
    i = close + 1;
  }
  // Gaps are gathered over the whole pattern first, so a single error names them all.
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    throw maven::ResolutionError("Variables not found: " + names + " (in the Ivy pattern " + pattern + ")");
  }
  return out;
}

// For "file:/repo/ivy-[revision].xml" the constant text is "file:/repo/ivy-", and cutting at its
// last slash gives "file:/repo".
std::string patternRoot(const std::string& pattern) {
  std::string constant = pattern.substr(0, pattern.find_first_of("[("));
  size_t slash = constant.rfind('/');
  return slash == std::string::npos ? "" : constant.substr(0, slash);
}

}  // namespace resolver::ivy
