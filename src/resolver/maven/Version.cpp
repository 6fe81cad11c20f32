/*
 * Orders version strings and recognises snapshot versions. The constructor cuts a version into
 * items and separates the leading numbers from the rest; compare then walks the numbers first and
 * the rest second, treating a missing item as neutral. The snapshot functions at the end work on
 * the raw text instead and do not use the items.
 */
#include "resolver/maven/Version.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "base/toolbox/Text.hpp"

namespace resolver::maven {

namespace {

using Item = Version::Item;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int tagLevel(const std::string& tag) {
  if (tag == "ga" || tag == "final" || tag.empty()) return 0;
  if (tag == "snapshot") return -1;
  if (tag == "rc" || tag == "cr") return -2;
  if (tag == "beta" || tag == "b") return -3;
  if (tag == "alpha" || tag == "a") return -4;
  if (tag == "dev") return -6;
  if (tag == "sp" || tag == "bin") return 1;
  return -5;
}

// The token must not be empty, which flush in tokenize ensures. Numbers stay strings without
// leading zeros ("007" becomes "7", "000" becomes "0"), so a long run of digits cannot overflow.
Item makeItem(const std::string& token) {
  if (isDigit(token[0])) {
    size_t firstNonZero = token.find_first_not_of('0');
    return {Item::Number, firstNonZero == std::string::npos ? "0" : token.substr(firstNonZero), 0};
  }
  std::string lower = zelk::toolbox::asciiLower(token);
  if (lower == "min") return {Item::Min, lower, 0};
  if (lower == "max" || lower == "x" || lower == "*" || lower == "+") return {Item::Max, lower, 0};
  return {Item::Tag, lower, tagLevel(lower)};
}

std::vector<Item> tokenize(const std::string& text) {
  std::vector<Item> items;
  std::string token;
  auto flush = [&] {
    if (!token.empty()) items.push_back(makeItem(token));
    token.clear();
  };
  for (char c : text) {
    if (c == '.' || c == '-' || c == '_') {
      flush();
    } else {
      // A change between digits and other characters also separates items: "1.0rc2" gives 1, 0,
      // rc, 2, just as "1.0-rc-2" does.
      if (!token.empty() && isDigit(token.back()) != isDigit(c)) flush();
      token += c;
    }
  }
  flush();
  return items;
}

// How an item compares to a missing one.
int compareToEmpty(const Item& item) {
  switch (item.kind) {
    case Item::Number: return item.value == "0" ? 0 : 1;
    case Item::Tag: return item.level < 0 ? -1 : item.level > 0 ? 1 : 0;
    case Item::Min: return -1;
    case Item::Max: return 1;
  }
  return 0;
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// A total preorder: items first by how they compare to a missing one, so that
// 0, "ga", "final" and a missing item are all equal (1 = 1-0 = 1-ga), then by
// kind, then within their kind.
int compareItems(const Item& a, const Item& b) {
  int ca = compareToEmpty(a), cb = compareToEmpty(b);
  if (ca != cb) return ca < cb ? -1 : 1;
  // Has to come before the comparison of kinds, or the number 0 and the tag "ga" would differ.
  if (ca == 0) return 0;
  // The declared order of the kinds is part of the version order.
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == Item::Number) {
    // Without leading zeros the longer number is the larger one, so 10 is above 9; text order
    // alone would say the opposite.
    if (a.value.size() != b.value.size()) return a.value.size() < b.value.size() ? -1 : 1;
    return sign(a.value.compare(b.value));
  }
  if (a.kind == Item::Tag) {
    if (a.level != b.level) return a.level < b.level ? -1 : 1;
    // Tags of one level are still told apart by spelling: "cr" sorts just below "rc".
    return sign(a.value.compare(b.value));
  }
  return 0;
}

// A named constant because compare hands out references to it for missing numbers.
const Item kZero{Item::Number, "0", 0};

}  // namespace

Version::Version(std::string text) : text_(std::move(text)) {
  std::string compared = text_;
  // "+" followed by more text starts build metadata, which does not order.
  size_t plus = compared.find('+');
  // A trailing "+" stays and becomes a Max item, so "1.2+" reads as 1, 2, max, while "1.0+b5" is
  // compared as "1.0". text_ keeps the full text either way.
  if (plus != std::string::npos && plus + 1 < compared.size()) compared.resize(plus);
  std::vector<Item> items = tokenize(compared);
  size_t i = 0;
  while (i < items.size() && items[i].kind == Item::Number) numbers_.push_back(items[i++]);
  rest_.assign(items.begin() + static_cast<long>(i), items.end());
}

bool Version::isSnapshot() const { return isSnapshotVersion(text_); }

int compare(const Version& a, const Version& b) {
  // Leading numbers are padded with zeros, so 1.0 equals 1.0.0, unless the
  // shorter side goes on with min or max (1.2.max is above 1.2.5.1).
  size_t n = std::max(a.numbers_.size(), b.numbers_.size());
  for (size_t i = 0; i < n; ++i) {
    auto at = [i](const Version& v) -> const Item& {
      if (i < v.numbers_.size()) return v.numbers_[i];
      if (!v.rest_.empty() && (v.rest_[0].kind == Item::Max || v.rest_[0].kind == Item::Min)) return v.rest_[0];
      return kZero;
    };
    int c = compareItems(at(a), at(b));
    if (c != 0) return c;
  }
  size_t m = std::max(a.rest_.size(), b.rest_.size());
  for (size_t i = 0; i < m; ++i) {
    int c;
    // compareToEmpty rates the present item against a missing one; here the missing one is on the
    // left, hence the minus. For 1.0 against 1.0-rc2, "rc" rates -1, so the result is 1.
    if (i >= a.rest_.size())
      c = -compareToEmpty(b.rest_[i]);
    else if (i >= b.rest_.size())
      c = compareToEmpty(a.rest_[i]);
    else
      c = compareItems(a.rest_[i], b.rest_[i]);
    if (c != 0) return c;
  }
  return 0;
}

namespace {

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// Where the time stamp of "<base>-yyyyMMdd.HHmmss-<build>" starts, when
// `version` ends with one (the whole version may be the time stamp).
std::optional<size_t> timestampStart(const std::string& version) {
  size_t build = version.rfind('-');
  if (build == std::string::npos) return std::nullopt;
  // With the only "-" at position 0, build - 1 would wrap around; the stamp is then empty and
  // fails the length test.
  size_t start = build == 0 ? std::string::npos : version.rfind('-', build - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::string_view stamp = std::string_view(version).substr(start, build - start);
  // The length test comes first, since the index and substr calls after it rely on 15 characters.
  // Digits are not checked to form a real date.
  if (stamp.size() != 15 || stamp[8] != '.' || !allDigits(stamp.substr(0, 8)) || !allDigits(stamp.substr(9)))
    return std::nullopt;
  if (!allDigits(std::string_view(version).substr(build + 1))) return std::nullopt;
  return start;
}

}  // namespace

bool isSnapshotVersion(const std::string& version) {
  return version.ends_with("SNAPSHOT") || timestampStart(version).has_value();
}

std::string baseVersion(const std::string& version) {
  if (version.ends_with("SNAPSHOT")) return version;
  // The part before the stamp keeps its "-": with base "1.0" the stamp starts at 4, so "1.0-" plus
  // "SNAPSHOT" gives "1.0-SNAPSHOT". A bare time stamp gives just "SNAPSHOT".
  if (auto start = timestampStart(version)) return version.substr(0, *start) + "SNAPSHOT";
  return version;
}

}  // namespace resolver::maven
