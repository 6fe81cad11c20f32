#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace resolver::jvm {

// One JVM of the index: a distribution at a version, and where its archive is.
struct JvmIndexEntry {
  std::string os;
  std::string arch;
  std::string name;
  std::string version;
  std::string archiveType;  // as the index names it: "tgz", "zip", ...
  std::string url;

  bool operator==(const JvmIndexEntry&) const = default;
};

// The entries that match a request, lowest version first, or why there are none.
struct IndexMatches {
  std::vector<JvmIndexEntry> entries;
  std::string error;  // empty when entries were found
};

// The most entries (distributions and versions) an index may hold.
inline constexpr size_t kMaxJvmIndexEntries = 500000;

// The JVM index: for each system and processor, the distributions, and for
// each of these its versions with their archives ("<type>+<url>").
class JvmIndex {
 public:
  using Versions = std::map<std::string, std::string>;  // version -> "<type>+<url>"

  // The full index: {os: {arch: {"jdk@<name>": {version: descriptor}}}}.
  static JvmIndex fromFullJson(std::string_view text);
  // The index of one system and processor: {name: {version: descriptor}}.
  static JvmIndex fromShortJson(std::string_view text, const std::string& os, const std::string& arch);

  // The entries of `name` that match `version`: the exact version when the
  // index has it, every version for "latest.*", else the versions of a range
  // ("[21,22)") or of a prefix ("21" means every 21.x).
  IndexMatches lookup(const std::string& name, const std::string& version, const std::string& os,
                      const std::string& arch) const;

 private:
  std::map<std::string, std::map<std::string, std::map<std::string, Versions>>> content_;
  std::string namePrefix_;
};

}  // namespace resolver::jvm
