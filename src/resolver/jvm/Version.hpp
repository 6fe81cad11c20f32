#pragma once

#include <optional>
#include <string>
#include <vector>

namespace resolver::jvm {

// A version as the JVM index writes them ("25.0.4", "8.0-302", "1.21.0.12",
// "22-ea"), ordered the way the resolver orders versions: numbers compare
// numerically, qualifiers by their rank (snapshot < rc < beta < alpha ...),
// missing trailing parts count as zero, and "+..." build metadata is ignored.
class Version {
 public:
  explicit Version(std::string text);

  const std::string& text() const { return text_; }
  int compare(const Version& other) const;
  bool operator<(const Version& other) const { return compare(other) < 0; }
  bool operator==(const Version& other) const { return compare(other) == 0; }

  struct Item {
    enum class Kind { Min, Qualifier, Number, Max };
    Kind kind;
    std::string text;  // Number: digits without leading zeros; Qualifier: lower-cased
    int rank = 0;      // Qualifier only
  };

 private:
  std::string text_;
  std::vector<Item> items_;
};

// A range of versions: "[a,b]", "(a,b)", "[a,)", "(,b]", "[a]", or "a+" (every
// version that starts with a: from a to a.max).
class VersionInterval {
 public:
  static VersionInterval all() { return {}; }
  static VersionInterval prefix(const std::string& base);
  // Absent when the text is not an interval.
  static std::optional<VersionInterval> parse(const std::string& text);

  bool contains(const Version& v) const;

 private:
  std::optional<Version> from_, to_;
  bool fromIncluded_ = false, toIncluded_ = false;
};

}  // namespace resolver::jvm
