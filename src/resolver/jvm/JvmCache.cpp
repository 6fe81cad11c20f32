#include "resolver/jvm/JvmCache.hpp"

#include "resolver/jvm/JavaHomeDir.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmId.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

IndexMatches JvmCache::matchesOf(const std::string& id, std::optional<std::string>& archiveUrl) const {
  JvmRequest request = parseJvmId(id, defaultJdkName(os_, arch_));
  if (request.archiveUrl) {
    archiveUrl = request.archiveUrl;
    return {};
  }
  IndexMatches matches = index_.lookup(request.name, request.version, os_, arch_);
  if (!matches.error.empty()) throw JvmNotFoundInIndex("JVM " + id + " not found in index: " + matches.error);
  return matches;
}

std::optional<fs::path> JvmCache::getIfInstalled(const std::string& id) const {
  std::optional<std::string> archiveUrl;
  IndexMatches matches = matchesOf(id, archiveUrl);
  if (archiveUrl) {
    if (auto folder = archives_.getIfExists(*archiveUrl)) return javaHomeIn(*folder, os_, *archiveUrl);
    return std::nullopt;
  }
  for (auto it = matches.entries.rbegin(); it != matches.entries.rend(); ++it)
    if (auto folder = archives_.getIfExists(it->url)) return javaHomeIn(*folder, os_, it->url);
  return std::nullopt;
}

fs::path JvmCache::get(const std::string& id) {
  if (auto installed = getIfInstalled(id)) return *installed;
  std::optional<std::string> archiveUrl;
  IndexMatches matches = matchesOf(id, archiveUrl);
  if (archiveUrl) return javaHomeIn(archives_.get(*archiveUrl, ""), os_, *archiveUrl);
  const JvmIndexEntry& highest = matches.entries.back();
  return javaHomeIn(archives_.get(highest.url, highest.archiveType), os_, highest.url);
}

}  // namespace resolver::jvm
