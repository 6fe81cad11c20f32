/*
 * Orders version strings and tests whether they lie in an interval. A Version is split once, on
 * construction, into numbers, qualifiers and the bounds min and max; compare pads the leading
 * numbers of both sides to one length and then goes item by item. VersionInterval rests entirely
 * on that order, so a change to a rank or to the padding also moves what its ranges contain.
 */
#include "resolver/jvm/Version.hpp"

#include <cctype>

namespace resolver::jvm {

namespace {

using Item = Version::Item;
using Kind = Item::Kind;

// Expects lower-case text, which word() provides. From low to high: dev, unknown words, alpha,
// beta, rc, snapshot, release, sp.
int qualifierRank(const std::string& q) {
  if (q.empty() || q == "ga" || q == "final") return 0;
  if (q == "snapshot") return -1;
  if (q == "rc" || q == "cr") return -2;
  if (q == "beta" || q == "b") return -3;
  if (q == "alpha" || q == "a") return -4;
  if (q == "dev") return -6;
  if (q == "sp" || q == "bin") return 1;
  return -5;
}

Item word(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "min") return {Kind::Min, text};
  if (text == "max" || text == "x") return {Kind::Max, text};
  return {Kind::Qualifier, text, qualifierRank(text)};
}

// Numbers stay text, so their length has no limit. Stripping zeros turns 007 into 7 and 000 into
// 0, which the length comparison in compareItems relies on.
Item number(std::string digits) {
  size_t first = digits.find_first_not_of('0');
  return {Kind::Number, first == std::string::npos ? "0" : digits.substr(first)};
}

bool isSeparator(char c) { return c == '.' || c == '-' || c == '_'; }

std::vector<Item> itemsOf(const std::string& text) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      items.push_back(number(text.substr(i, end - i)));
      i = end;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      items.push_back(word(text.substr(i, end - i)));
      // A final plus after a separator is a wildcard: 21.+ gives 21 and Max. In 17.0.9+9 the plus
      // ends the parsing, leaving 17, 0, 9.
      i = end;
    } else if (c == '*' || (c == '+' && i + 1 == text.size() && i > 0 && isSeparator(text[i - 1]))) {
      items.push_back({Kind::Max, std::string(1, c)});
      ++i;
    } else if (c == '+') {
      break;  // build metadata takes no part in the order
    } else {
      ++i;  // separators
    }
  }
  return items;
}

int sign(int v) { return (v > 0) - (v < 0); }

// How an item compares with a missing one: zero and release qualifiers are
// as good as nothing.
int againstNothing(const Item& item) {
  switch (item.kind) {
    case Kind::Min: return -1;
    case Kind::Max: return 1;
    case Kind::Number: return item.text == "0" ? 0 : 1;
    case Kind::Qualifier: return sign(item.rank);
  }
  return 0;
}

int kindOrder(Kind k) {
  switch (k) {
    case Kind::Min: return -8;
    case Kind::Qualifier: return -1;
    case Kind::Number: return 0;
    case Kind::Max: return 8;
  }
  return 0;
}

int compareItems(const Item& a, const Item& b) {
  if (a.kind == Kind::Number && b.kind == Kind::Number) {
    // Without leading zeros the longer number is the larger one, so 9 is below 10; equal lengths
    // can be compared as text.
    if (a.text.size() != b.text.size()) return a.text.size() < b.text.size() ? -1 : 1;
    return sign(a.text.compare(b.text));
  }
  if (a.kind == Kind::Qualifier && b.kind == Kind::Qualifier) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    // Known words of one rank are equal, such as rc and cr; unknown words, which share rank -5,
    // are ordered alphabetically.
    return a.rank == -5 ? sign(a.text.compare(b.text)) : 0;
  }
  // Items of different kinds are compared by their worth against nothing first, so rc (-1) is
  // below 0 (0). kindOrder decides only ties, such as Max over the number 5, both worth 1.
  int ra = againstNothing(a), rb = againstNothing(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  return sign(kindOrder(a.kind) - kindOrder(b.kind));
}

size_t numericPrefix(const std::vector<Item>& items) {
  size_t n = 0;
  while (n < items.size() && items[n].kind == Kind::Number) ++n;
  return n;
}

// Pads the leading numbers with zeros to `length`, so that 1-rc equals
// 1.0-rc; a bound such as 25.max stays as it is.
std::vector<Item> padded(const std::vector<Item>& items, size_t length) {
  size_t prefix = numericPrefix(items);
  if (prefix >= length) return items;
  // Padding 25.max to 25.0.0.max would put it below 25.0.4 and break its use as an upper bound.
  if (prefix < items.size() && (items[prefix].kind == Kind::Max || items[prefix].kind == Kind::Min)) return items;
  std::vector<Item> result(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(prefix));
  result.insert(result.end(), length - prefix, Item{Kind::Number, "0"});
  result.insert(result.end(), items.begin() + static_cast<std::ptrdiff_t>(prefix), items.end());
  return result;
}

int firstMeaningful(const std::vector<Item>& items, size_t from) {
  for (size_t i = from; i < items.size(); ++i)
    if (int r = againstNothing(items[i])) return r;
  return 0;
}

}  // namespace

// items_ is built from text_, which works because text_ is declared first in the class.
Version::Version(std::string text) : text_(std::move(text)), items_(itemsOf(text_)) {}

int Version::compare(const Version& other) const {
  size_t length = std::max(numericPrefix(items_), numericPrefix(other.items_));
  std::vector<Item> a = padded(items_, length), b = padded(other.items_, length);
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
    if (int r = compareItems(a[i], b[i])) return r;
  // The leftover items of the longer side decide: 22-ea against 22 leaves ea, worth -1, so 22-ea
  // is the lower one.
  if (a.size() > common) return firstMeaningful(a, common);
  if (b.size() > common) return -firstMeaningful(b, common);
  return 0;
}

// For 21 this spans 21 to 21.max: 21.0.5 is inside, while 22 and 21-ea, which sorts below 21, are
// outside.
VersionInterval VersionInterval::prefix(const std::string& base) {
  VersionInterval interval;
  interval.from_ = Version(base);
  interval.fromIncluded_ = true;
  interval.to_ = Version(base + ".max");
  interval.toIncluded_ = true;
  return interval;
}

std::optional<VersionInterval> VersionInterval::parse(const std::string& text) {
  // Also keeps text.size() - 2 below from wrapping around.
  if (text.size() < 2) return std::nullopt;
  char open = text.front(), close = text.back();
  if ((open != '[' && open != '(') || (close != ']' && close != ')')) return std::nullopt;
  std::string inner = text.substr(1, text.size() - 2);
  if (inner.find_first_of("[]()") != std::string::npos) return std::nullopt;
  VersionInterval interval;
  interval.fromIncluded_ = open == '[';
  interval.toIncluded_ = close == ']';
  size_t comma = inner.find(',');
  if (comma == std::string::npos) {
    // "[1.0]" is that version alone
    if (inner.empty() || open != '[' || close != ']') return std::nullopt;
    // Membership goes by comparison, so [1.0] also contains 1 and 1.0.0.
    interval.from_ = interval.to_ = Version(inner);
    return interval;
  }
  if (inner.find(',', comma + 1) != std::string::npos) return std::nullopt;
  std::string from = inner.substr(0, comma), to = inner.substr(comma + 1);
  // An empty side leaves its bound unset, which contains() takes as no limit.
  if (!from.empty()) interval.from_ = Version(from);
  if (!to.empty()) interval.to_ = Version(to);
  if (interval.from_ && interval.to_) {
    int c = interval.from_->compare(*interval.to_);
    // Refuses intervals that could hold nothing: [22,21] is reversed and [21,21) excludes its only
    // version, but [21,21] is kept.
    if (c > 0 || (c == 0 && !(interval.fromIncluded_ && interval.toIncluded_))) return std::nullopt;
  }
  return interval;
}

// The order applies at the edges too: [21,22) contains 22-ea, because that sorts below 22.
bool VersionInterval::contains(const Version& v) const {
  if (from_) {
    int c = v.compare(*from_);
    if (c < 0 || (c == 0 && !fromIncluded_)) return false;
  }
  if (to_) {
    int c = v.compare(*to_);
    if (c > 0 || (c == 0 && !toIncluded_)) return false;
  }
  return true;
}

}  // namespace resolver::jvm
