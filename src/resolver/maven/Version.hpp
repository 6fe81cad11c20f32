#pragma once

#include <string>
#include <vector>

namespace resolver::maven {

// A version as Maven repositories write them, ordered the resolver's way:
// items split at ".", "-", "_" and at digit/letter switches, numbers compared
// as numbers, qualifiers by level (dev < unknown < alpha < beta < rc <
// snapshot < release < sp), "+build" metadata ignored, "min" below and "max",
// "x", "*", "+" above everything.
class Version {
 public:
  explicit Version(std::string text);

  const std::string& text() const { return text_; }
  bool isSnapshot() const;

  friend int compare(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
  friend bool operator<(const Version& a, const Version& b) { return compare(a, b) < 0; }
  friend bool operator<=(const Version& a, const Version& b) { return compare(a, b) <= 0; }
  friend bool operator>(const Version& a, const Version& b) { return compare(a, b) > 0; }
  friend bool operator>=(const Version& a, const Version& b) { return compare(a, b) >= 0; }

  struct Item {
    enum Kind { Min, Tag, Number, Max } kind;
    std::string value;  // digits without leading zeros for numbers, lower case for tags
    int level = 0;      // for tags
  };

 private:
  std::string text_;
  std::vector<Item> numbers_;  // the leading run of numbers
  std::vector<Item> rest_;
};

// Whether `version` names a snapshot: "...SNAPSHOT" or a timestamped one such
// as "1.0-20240101.120000-3".
bool isSnapshotVersion(const std::string& version);
// The directory a version's files live in: "1.0-SNAPSHOT" for
// "1.0-20240101.120000-3", the version itself otherwise.
std::string baseVersion(const std::string& version);

}  // namespace resolver::maven
