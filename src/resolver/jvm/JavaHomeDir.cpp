/*
 * Finds the Java home in an unpacked archive by requiring exactly one visible entry at the top,
 * and names the java executable below a home. Callers get a path or a JvmException, never a guess
 * between several folders.
 */
#include "resolver/jvm/JavaHomeDir.hpp"

#include <algorithm>
#include <vector>

#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

fs::path javaHomeIn(const fs::path& unpacked, const std::string& os, const std::string& origin) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(unpacked))
    if (!entry.path().filename().string().starts_with(".")) entries.push_back(entry.path());
  std::string from = " (from " + origin + ")";
  if (entries.empty()) throw JvmException(unpacked.string() + " is empty" + from);
  if (entries.size() > 1) {
    std::vector<std::string> names;
    for (const fs::path& p : entries) names.push_back(p.filename().string());
    // Directory iteration has no fixed order; sorting keeps the message the same from run to run.
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    throw JvmException("Unexpected content at the root of " + unpacked.string() + from + ": " + list);
  }
  const fs::path& root = entries.front();
  if (!fs::is_directory(root)) throw JvmException(unpacked.string() + " does not contain a directory" + from);
  // With the single folder "jdk", this gives "jdk/Contents/Home" on "darwin"; an archive without
  // that bundle layout falls through to "jdk".
  if (os == "darwin" && fs::is_directory(root / "Contents" / "Home")) return root / "Contents" / "Home";
  return root;
}

fs::path javaBinary(const fs::path& home, bool windows) { return home / "bin" / (windows ? "java.exe" : "java"); }

}  // namespace resolver::jvm
