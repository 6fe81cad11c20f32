/*
 * Turns the JSON of a JVM index into nested maps keyed by system, processor, distribution and
 * version, and answers requests against them. The two factories walk the parsed JSON with
 * eachMember and differ in nesting depth and in the prefix kept for distribution names, which
 * lookup puts back when it searches. lookup narrows down to one distribution, picks the matching
 * versions, sorts them and splits their descriptors. A wrong JSON structure throws while loading,
 * whereas a request that finds nothing comes back as the error text of IndexMatches.
 */
#include "resolver/jvm/JvmIndex.hpp"

#include <algorithm>

#include "base/json/Value.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/maven/VersionConstraint.hpp"

namespace resolver::jvm {

namespace {

using zelk::json::Value;

const Value& expectObject(const Value& v, const std::string& where) {
  if (v.kind != Value::Kind::Object)
    throw MalformedJvmIndex("Malformed JVM index: expected an object at " + where + " (index " +
                            std::to_string(v.index) + ")");
  return v;
}

// The members of an object; a repeated key keeps its last value.
template <class F>
void eachMember(const Value& object, const std::string& where, F&& f) {
  expectObject(object, where);
  // The path grows by one key per level, so an error can name a place such as /linux/amd64.
  for (size_t i = 0; i < object.items.size(); ++i) f(object.keys[i], object.items[i], where + "/" + object.keys[i]);
}

JvmIndex::Versions readVersions(const Value& v, const std::string& where) {
  JvmIndex::Versions versions;
  eachMember(v, where, [&](const std::string& version, const Value& descriptor, const std::string& at) {
    if (descriptor.kind != Value::Kind::String)
      throw MalformedJvmIndex("Malformed JVM index: expected a string at " + at + " (index " +
                              std::to_string(descriptor.index) + ")");
    versions[version] = descriptor.text;
  });
  return versions;
}

// Rethrows parser failures as MalformedJvmIndex, so bad syntax and a wrong shape reach the caller
// as one exception type.
Value parseIndex(std::string_view text) {
  try {
    return zelk::json::parse(text);
  } catch (const zelk::lang::Throwable& e) {
    throw MalformedJvmIndex("Malformed JVM index: " + e.message().value_or(e.toString()));
  }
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
  // When parsing reports a preferred version, as for a plain 21, the text is parsed again as 21+
  // so that the interval covers the whole prefix.
  if (constraint && !constraint->preferred.empty()) constraint = VersionConstraint::parse(wanted + "+");
  if (!constraint || constraint->latest) return std::nullopt;
  return constraint->interval;
}

}  // namespace

JvmIndex JvmIndex::fromFullJson(std::string_view text) {
  JvmIndex index;
  index.namePrefix_ = "jdk@";
  eachMember(parseIndex(text), "", [&](const std::string& os, const Value& arches, const std::string& at) {
    eachMember(arches, at, [&](const std::string& arch, const Value& names, const std::string& at2) {
      eachMember(names, at2, [&](const std::string& name, const Value& versions, const std::string& at3) {
        // Assigned whole, so a name repeated under the same system and processor replaces its
        // earlier versions. A system without distributions leaves no entry in content_.
        index.content_[os][arch][name] = readVersions(versions, at3);
      });
    });
  });
  return index;
}

JvmIndex JvmIndex::fromShortJson(std::string_view text, const std::string& os, const std::string& arch) {
  JvmIndex index;
  // Creates the system and processor entry even for an empty index, so lookup then reports a
  // missing JVM rather than a missing OS.
  auto& names = index.content_[os][arch];
  eachMember(parseIndex(text), "", [&](const std::string& name, const Value& versions, const std::string& at) {
    names[name] = readVersions(versions, at);
  });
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
  // With the keys 1.8.0 and 1.21.0, a request for 21 becomes 1.21 and 21+ becomes 1.21+. The
  // requests 1 and 1+ stay as they are, since 1.1 would miss both keys.
  if (onePrefixed && !isRange && !isLatest && !version.starts_with("1.") && version != "1" && version != "1+")
    wanted = "1." + version;

  std::vector<std::pair<std::string, std::string>> chosen;
  // An exact key wins before a range is tried, so 21 gives a single entry if the index has a
  // version written just like that.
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
  // The map orders its keys as text, with 21 before 9; comparing them as versions puts 9 first.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& a, const auto& b) { return Version(a.first) < Version(b.first); });

  IndexMatches matches;
  for (const auto& [v, descriptor] : chosen) {
    // Only the first plus sign separates the type from the URL; later ones stay in the URL.
    size_t plus = descriptor.find('+');
    // One bad descriptor among the chosen versions fails the whole lookup and drops the entries
    // gathered so far.
    if (plus == std::string::npos) return {{}, "Malformed url descriptor '" + descriptor + "'"};
    std::string type = descriptor.substr(0, plus);
    if (!isArchiveType(type)) return {{}, "Unrecognized archive type '" + type + "'"};
    matches.entries.push_back({os, arch, name, v, type, descriptor.substr(plus + 1)});
  }
  return matches;
}

}  // namespace resolver::jvm
