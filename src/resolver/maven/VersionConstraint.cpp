/*
 * Turns the version text of a dependency into a constraint and folds many constraints into one.
 * parse trims the text and tries the keywords, then bracketed intervals, then a trailing plus, and
 * takes what remains as a single preferred version. merge narrows one interval bound by bound and
 * then weighs the preferred versions against it. Both report malformed or conflicting input as an
 * empty optional, so the caller words the error.
 */
#include "resolver/maven/VersionConstraint.hpp"

#include <algorithm>

#include "base/toolbox/Text.hpp"

namespace resolver::maven {

using zelk::toolbox::trimXmlSpace;

bool VersionInterval::contains(const Version& v) const {
  if (from) {
    int c = compare(v, *from);
    if (c < 0 || (c == 0 && !fromIncluded)) return false;
  }
  if (to) {
    int c = compare(v, *to);
    if (c > 0 || (c == 0 && !toIncluded)) return false;
  }
  return true;
}

std::string VersionInterval::text() const {
  return std::string(fromIncluded ? "[" : "(") + (from ? from->text() : "") + "," + (to ? to->text() : "") +
         (toIncluded ? "]" : ")");
}

namespace {

// A bound left blank stays unset and is marked as not included, so "[,2]" reads back as "(,2]". An
// interval that can hold nothing, such as "[2,1]" or "[1,1)", counts as malformed.
std::optional<VersionInterval> parseInterval(const std::string& text) {
  // A union that ends in a comma, such as "[1,2),", leaves an empty text here, and front() and
  // back() need at least one character.
  if (text.size() < 2) return std::nullopt;
  char open = text.front(), close = text.back();
  if ((open != '[' && open != '(') || (close != ']' && close != ')')) return std::nullopt;
  std::string inner = text.substr(1, text.size() - 2);
  VersionInterval interval;
  interval.fromIncluded = open == '[';
  interval.toIncluded = close == ']';
  size_t comma = inner.find(',');
  if (comma == std::string::npos) {
    // [1.0] means exactly 1.0
    std::string v(trimXmlSpace(inner));
    if (v.empty() || open != '[' || close != ']') return std::nullopt;
    interval.from = interval.to = Version(v);
    return interval;
  }
  if (inner.find(',', comma + 1) != std::string::npos) return std::nullopt;
  std::string from(trimXmlSpace(inner.substr(0, comma))), to(trimXmlSpace(inner.substr(comma + 1)));
  if (!from.empty())
    interval.from = Version(from);
  else
    interval.fromIncluded = false;
  if (!to.empty())
    interval.to = Version(to);
  else
    interval.toIncluded = false;
  if (interval.from && interval.to) {
    int c = compare(*interval.from, *interval.to);
    if (c > 0 || (c == 0 && !(interval.fromIncluded && interval.toIncluded))) return std::nullopt;
  }
  return interval;
}

}  // namespace

std::optional<VersionConstraint> VersionConstraint::parse(const std::string& raw) {
  VersionConstraint c;
  c.text = trimXmlSpace(raw);
  const std::string& text = c.text;
  if (text.empty()) return c;
  if (text == "latest.release") return c.latest = Latest::Release, c;
  if (text == "latest.integration") return c.latest = Latest::Integration, c;
  if (text == "latest.stable") return c.latest = Latest::Stable, c;
  if (text.front() == '[' || text.front() == '(') {
    // Of a union "[1,2),[3,4)" only the last interval counts.
    size_t start = 0;
    // In "[1,2),[3,4)" the ")" at index 4 is followed by a comma, so start becomes 6 and "[3,4)"
    // is parsed.
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if ((text[i] == ']' || text[i] == ')') && text[i + 1] == ',') start = i + 2;
    std::optional<VersionInterval> interval = parseInterval(std::string(trimXmlSpace(text.substr(start))));
    if (!interval) return std::nullopt;
    c.interval = *interval;
    return c;
  }
  if (text.back() == '+') {
    std::string prefix = text.substr(0, text.size() - 1);
    while (!prefix.empty() && (prefix.back() == '.' || prefix.back() == '-')) prefix.pop_back();
    // A lone "+" keeps both bounds open and so accepts any version.
    if (prefix.empty()) return c;
    c.interval.from = Version(prefix);
    c.interval.fromIncluded = true;
    // "1.2.+" becomes "[1.2,1.2.max]": "max" sorts above other items, so 1.2.99 is inside and 1.3
    // is not.
    c.interval.to = Version(prefix + ".max");
    c.interval.toIncluded = true;
    return c;
  }
  if (text.find_first_of("[](),") != std::string::npos) return std::nullopt;
  c.preferred.push_back(Version(text));
  return c;
}

std::optional<VersionConstraint> merge(const std::vector<VersionConstraint>& constraints) {
  VersionConstraint result;
  std::vector<std::string> texts;
  for (const VersionConstraint& c : constraints) {
    texts.push_back(c.text);
    const VersionInterval& i = c.interval;
    VersionInterval& r = result.interval;
    if (i.from) {
      // A missing bound is looser than any given one. At equal versions the excluding bound wins:
      // "[1,3]" with "(1,4)" gives "(1,3]".
      int cmp = r.from ? compare(*i.from, *r.from) : 1;
      if (cmp > 0 || (cmp == 0 && !i.fromIncluded)) r.from = i.from, r.fromIncluded = i.fromIncluded;
    }
    if (i.to) {
      int cmp = r.to ? compare(*i.to, *r.to) : -1;
      if (cmp < 0 || (cmp == 0 && !i.toIncluded)) r.to = i.to, r.toIncluded = i.toIncluded;
    }
    result.preferred.insert(result.preferred.end(), c.preferred.begin(), c.preferred.end());
  }
  const VersionInterval& r = result.interval;
  if (r.from && r.to) {
    int cmp = compare(*r.from, *r.to);
    if (cmp > 0 || (cmp == 0 && !(r.fromIncluded && r.toIncluded))) return std::nullopt;
  }
  std::optional<Version> best;
  for (const Version& v : result.preferred) {
    // With "[1,2)", a preferred 2 is a conflict, while a preferred 0.9 matches neither branch and
    // is dropped.
    if (r.contains(v)) {
      if (!best || v > *best) best = v;
    } else if (r.to && (compare(v, *r.to) > 0 || (compare(v, *r.to) == 0 && !r.toIncluded))) {
      return std::nullopt;
    }
  }
  result.preferred.clear();
  if (best) {
    result.preferred.push_back(*best);
    result.text = best->text();
  } else {
    // Graph::pick uses this text as part of its cache key, so it must describe the merged
    // interval.
    result.text = r.isAll() ? "" : r.text();
  }
  return result;
}

}  // namespace resolver::maven
