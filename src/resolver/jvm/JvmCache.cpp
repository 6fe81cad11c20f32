/*
 * Turns an id into an ordered list of archives and returns the Java home of one of them. Both
 * public methods go through candidates, so they agree on what an id means and on the order of
 * preference.
 */
#include "resolver/jvm/JvmCache.hpp"

#include "resolver/jvm/JavaHomeDir.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmId.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

std::vector<JvmCache::Archive> JvmCache::candidates(const std::string& id) const {
  JvmRequest request = parseJvmId(id, defaultJdkName(os_, arch_));
  if (request.archiveUrl) return {{*request.archiveUrl, ""}};
  IndexMatches matches = index_.lookup(request.name, request.version, os_, arch_);
  if (!matches.error.empty()) throw JvmNotFoundInIndex("JVM " + id + " not found in index: " + matches.error);
  std::vector<Archive> archives;
  // The lookup's entries are walked backwards to put the highest version first, which get relies
  // on when it takes the front.
  for (auto it = matches.entries.rbegin(); it != matches.entries.rend(); ++it)
    archives.push_back({it->url, it->archiveType});
  return archives;
}

std::optional<fs::path> JvmCache::getIfInstalled(const std::string& id) const {
  // An unpacked match beats a newer one that is only listed: with 17.0.1 on disk and 17.0.9 in the
  // index, 17.0.1 is used.
  for (const Archive& archive : candidates(id))
    if (auto folder = archives_.getIfExists(archive.url)) return javaHomeIn(*folder, os_, archive.url);
  return std::nullopt;
}

fs::path JvmCache::get(const std::string& id) {
  if (auto installed = getIfInstalled(id)) return *installed;
  Archive highest = candidates(id).front();
  return javaHomeIn(archives_.get(highest.url, highest.indexType), os_, highest.url);
}

}  // namespace resolver::jvm
