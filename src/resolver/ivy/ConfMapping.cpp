/*
 * Parses the texts that say which configurations a dependency asks of its module, and tests lists
 * of configurations against the active ones. A mapping is cut into parts, each part into a left
 * and a right side, and every active match on the left contributes the whole right side. The
 * result is again text, in the form that parseWanted takes apart into names and fallbacks.
 */
#include "resolver/ivy/ConfMapping.hpp"

#include <algorithm>
#include <unordered_set>

#include "base/toolbox/Text.hpp"
#include "resolver/ivy/IvyXml.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver::ivy {

using zelk::toolbox::trimXmlSpace;

namespace {

// Splits at `separator` outside parentheses; pieces are trimmed, empty ones dropped.
std::vector<std::string> splitOutsideParentheses(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string piece;
  // A stray ")" leaves the depth at 0, and an unclosed "(" keeps the rest in one piece. Split at
  // commas, "a(b,c), d" gives "a(b,c)" and "d".
  int depth = 0;
  auto flush = [&] {
    if (std::string t(trimXmlSpace(piece)); !t.empty()) out.push_back(t);
    piece.clear();
  };
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == separator && depth == 0)
      flush();
    else
      piece += c;
  }
  flush();
  return out;
}

// Real mappings ask for some tens of configurations; each name on the left
// asks for every one on the right, so a mapping asks for as many as the
// product of both sides.
constexpr size_t kMaxMapped = 4096;

std::string replacedAt(std::string entry, const std::string& configuration) {
  // The search goes on behind the inserted name; starting over would never end for a configuration
  // whose own name contains "@".
  for (size_t at = entry.find('@'); at != std::string::npos; at = entry.find('@', at + configuration.size()))
    entry.replace(at, 1, configuration);
  return entry;
}

}  // namespace

std::vector<WantedConfiguration> parseWanted(const std::string& text) {
  std::vector<WantedConfiguration> out;
  for (const std::string& entry : splitOutsideParentheses(text, ',')) {
    size_t open = entry.find('(');
    // An entry that does not end in ")" is taken whole as a name. back() is valid because the
    // split drops empty pieces.
    if (open == std::string::npos || entry.back() != ')') {
      out.push_back({entry, ""});
      continue;
    }
    std::string_view name = trimXmlSpace(std::string_view(entry).substr(0, open));
    // For "compile(*)", `open` is 7 and the size 10, so one character is taken: "*".
    std::string_view mapped = trimXmlSpace(std::string_view(entry).substr(open + 1, entry.size() - open - 2));
    out.push_back({std::string(name), std::string(mapped)});
  }
  return out;
}

std::string mappedConfigurations(const std::string& mapping, const std::set<std::string>& active,
                                 const std::string& declaredIn) {
  std::vector<std::string> wanted;
  std::unordered_set<std::string> seen;
  size_t asked = 0;
  auto addOnce = [&](std::string entry) {
    // Counts requests before duplicates are removed, which bounds the work and not just the
    // result: the 4097th request throws even if all were the same.
    if (++asked > kMaxMapped)
      throw maven::ResolutionError("A configuration mapping of " + declaredIn + " asks for more than " +
                                   std::to_string(kMaxMapped) + " configurations: " + mapping.substr(0, 100));
    if (seen.insert(entry).second) wanted.push_back(std::move(entry));
  };
  for (const std::string& part : splitList(mapping, ';')) {
    size_t arrow = part.find("->");
    std::vector<std::string> left = splitList(part.substr(0, arrow));
    // With `active` holding compile and runtime, "*->@" gives "compile,runtime", and
    // "compile->default(compile)" gives "default(compile)". The right side is split outside
    // parentheses so that a fallback stays with its name.
    std::vector<std::string> right = arrow == std::string::npos ? std::vector<std::string>{"@"}
                                                                : splitOutsideParentheses(part.substr(arrow + 2), ',');
    for (const std::string& l : left) {
      std::vector<std::string> matched;
      if (l == "*")
        matched.assign(active.begin(), active.end());
      else if (active.count(l))
        matched.push_back(l);
      for (const std::string& m : matched)
        for (const std::string& r : right) addOnce(replacedAt(r, m));
    }
  }
  std::string text;
  for (const std::string& w : wanted) text += (text.empty() ? "" : ",") + w;
  return text;
}

bool inConfigurations(const std::vector<std::string>& listed, const std::set<std::string>& active) {
  return listed.empty() ||
         std::any_of(listed.begin(), listed.end(), [&](const std::string& c) { return c == "*" || active.count(c); });
}

}  // namespace resolver::ivy
