/*
 * Turns index JSON into nested maps and answers lookups on them. A streaming reader tracks its
 * depth: the keys above a distribution pick its version map, the strings inside are stored there
 * as descriptors, and any other shape throws. Lookup walks system, processor and name, selects
 * versions by exact text, latest or range, and splits each descriptor into type and URL. When it
 * finds nothing it returns the reason as text and does not throw.
 */
#include "resolver/jvm/JvmIndex.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/maven/VersionConstraint.hpp"

namespace resolver::jvm {

namespace {

// Reads an index as the parser goes, straight into its maps: no document
// tree, so memory grows with what is kept, and the number of entries kept
// is bounded. `levels` keys lead to a distribution's versions: the system,
// processor and name in the full index, the name alone in the short one.
class IndexReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  using VersionsAt = std::function<JvmIndex::Versions&(const std::vector<std::string>& keys)>;
  IndexReader(size_t levels, VersionsAt versionsAt) : levels_(levels), versionsAt_(std::move(versionsAt)) {}

  // With three levels, the root object raises depth_ to 1, a system to 2, a processor to 3 and a
  // distribution to 4, where the three keys read so far fetch its version map. One more object
  // inside is refused, as a version's value must be a string.
  bool start_object(std::size_t) override {
    if (depth_ > levels_) wrong("a string");
    if (++depth_ == levels_ + 1) {
      // A repeated distribution keeps its last versions.
      versions_ = &versionsAt_(keys_);
      versions_->clear();
    }
    count();
    return true;
  }
  // Cuts the path back to the open levels first, which drops the keys of a closed sibling. At
  // depth 2 the system key is kept and the new processor key follows it.
  bool key(string_t& key) override {
    keys_.resize(depth_ - 1);
    keys_.push_back(std::move(key));
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool string(string_t& text) override {
    if (depth_ != levels_ + 1) wrong("an object");
    (*versions_)[keys_.back()] = std::move(text);
    count();
    return true;
  }
  bool null() override { return other(); }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t) override { return other(); }
  bool number_unsigned(number_unsigned_t) override { return other(); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool binary(binary_t&) override { return other(); }
  bool start_array(std::size_t) override { return other(); }
  bool end_array() override { return other(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw MalformedJvmIndex("Malformed JVM index: " + std::string(e.what()));
  }

 private:
  bool other() {
    wrong(depth_ == levels_ + 1 ? "a string" : "an object");
    return false;
  }
  [[noreturn]] void wrong(const std::string& expected) const {
    std::string where;
    for (size_t i = 0; i < std::min(keys_.size(), depth_); ++i) where += "/" + keys_[i];
    throw MalformedJvmIndex("Malformed JVM index: expected " + expected + " at " + where);
  }
  // Counts each object opened, the outer ones included, and each string stored, so a repeated key
  // counts again though the map keeps one value for it.
  void count() {
    if (++entries_ > kMaxJvmIndexEntries)
      throw MalformedJvmIndex("Malformed JVM index: more than " + std::to_string(kMaxJvmIndexEntries) +
                              " entries (a real index has some tens of thousands)");
  }

  size_t levels_;
  VersionsAt versionsAt_;
  size_t depth_ = 0;               // objects open
  std::vector<std::string> keys_;  // the key of each open level
  // Points into the index being filled; std::map keeps its nodes in place, so adding other
  // distributions does not invalidate it.
  JvmIndex::Versions* versions_ = nullptr;
  size_t entries_ = 0;
};

void readIndex(std::string_view text, size_t levels, const IndexReader::VersionsAt& versionsAt) {
  IndexReader reader(levels, versionsAt);
  // The returned flag can be dropped: a callback that refuses the input throws, parse_error
  // included.
  nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
}

bool isArchiveType(const std::string& t) {
  static const char* const types[] = {"zip", "ar", "tar", "tgz", "tbz2", "txz", "tzst", "gz", "xz"};
  return std::any_of(std::begin(types), std::end(types), [&](const char* k) { return t == k; });
}

using maven::Version;
using maven::VersionConstraint;

// The versions a request stands for: a range ("[21,22)", "21+"), or a version
// as a prefix ("21" means 21 and every 21.x). Absent when it is neither.
std::optional<maven::VersionInterval> rangeOf(const std::string& wanted) {
  std::optional<VersionConstraint> constraint = VersionConstraint::parse(wanted);
  // A plain version comes back as a preferred one, not a range, so "21" is parsed again as "21+"
  // to get the interval of its prefix.
  if (constraint && !constraint->preferred.empty()) constraint = VersionConstraint::parse(wanted + "+");
  if (!constraint || constraint->latest) return std::nullopt;
  return constraint->interval;
}

}  // namespace

JvmIndex JvmIndex::fromFullJson(std::string_view text) {
  JvmIndex index;
  // Names in the full index read "jdk@zulu"; lookup adds this prefix to the bare name. The short
  // index leaves it empty.
  index.namePrefix_ = "jdk@";
  readIndex(text, 3, [&](const std::vector<std::string>& keys) -> Versions& {
    return index.content_[keys[0]][keys[1]][keys[2]];
  });
  return index;
}

JvmIndex JvmIndex::fromShortJson(std::string_view text, const std::string& os, const std::string& arch) {
  JvmIndex index;
  auto& names = index.content_[os][arch];
  readIndex(text, 1, [&](const std::vector<std::string>& keys) -> Versions& { return names[keys[0]]; });
  return index;
}

IndexMatches JvmIndex::lookup(const std::string& name, const std::string& version, const std::string& os,
                              const std::string& arch) const {
  auto osIt = content_.find(os);
  if (osIt == content_.end()) return {{}, "No JVM found for OS " + os};
  auto archIt = osIt->second.find(arch);
  if (archIt == osIt->second.end()) return {{}, "No JVM found for OS " + os + " and CPU architecture " + arch};
  auto nameIt = archIt->second.find(namePrefix_ + name);
  if (nameIt == archIt->second.end()) return {{}, "JVM " + name + " not found"};
  const Versions& versions = nameIt->second;

  // Some distributions write Java 8 and later as 1.8, 1.21, ...: ask them for 1.<version>.
  bool onePrefixed = !versions.empty() && std::all_of(versions.begin(), versions.end(),
                                                      [](const auto& kv) { return kv.first.starts_with("1."); });
  // Ranges ("[1,)", what a bare name asks for) and latest.* cover those as they are.
  std::string wanted = version;
  bool isRange = !version.empty() && (version.front() == '[' || version.front() == '(');
  bool isLatest = version.starts_with("latest.");
  // When all versions start with "1.", a wanted "21" becomes "1.21" and "21+" becomes "1.21+". "1"
  // and "1+" already cover the whole list and would turn into "1.1" and "1.1+".
  if (onePrefixed && !isRange && !isLatest && !version.starts_with("1.") && version != "1" && version != "1+")
    wanted = "1." + version;

  std::vector<std::pair<std::string, std::string>> chosen;
  // An exact match wins alone: with both "21" and "21.0.2" listed, "21" gives just the first.
  if (auto exact = versions.find(wanted); exact != versions.end()) {
    chosen.emplace_back(*exact);
  } else if (isLatest) {
    chosen.assign(versions.begin(), versions.end());
  } else {
    std::optional<maven::VersionInterval> range = rangeOf(wanted);
    if (!range) return {{}, "Invalid version constraint '" + version + "'"};
    for (const auto& kv : versions)
      if (range->contains(Version(kv.first))) chosen.emplace_back(kv);
  }
  if (chosen.empty()) return {{}, "No " + name + " version matching '" + version + "' found"};
  // The map orders versions as text, with "11.0.10" before "11.0.9", so they are sorted again as
  // versions.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& a, const auto& b) { return Version(a.first) < Version(b.first); });

  IndexMatches matches;
  for (const auto& [v, descriptor] : chosen) {
    size_t plus = descriptor.find('+');
    if (plus == std::string::npos) return {{}, "Malformed url descriptor '" + descriptor + "'"};
    std::string type = descriptor.substr(0, plus);
    if (!isArchiveType(type)) return {{}, "Unrecognized archive type '" + type + "'"};
    matches.entries.push_back({os, arch, name, v, type, descriptor.substr(plus + 1)});
  }
  return matches;
}

}  // namespace resolver::jvm
