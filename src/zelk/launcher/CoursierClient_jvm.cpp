/*
 * Finds the home folder of a JVM by its id, going through the cache first and provisioning only on
 * a miss. The index version is settled before anything else because it is part of the cache key.
 * The key and the path then go to the shared cache routine, which calls the provisioning step only
 * when the stored entry does not hold.
 */
#include "platform/System.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/Progress.hpp"
#include "resolver/jvm/JavaHome.hpp"
#include "resolver/jvm/JvmPlatform.hpp"
#include "zelk/client/Versions.hpp"
#include "zelk/launcher/CoursierClient.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

std::string defaultIndexVersion() {
  const auto& version = client::Versions::coursierJvmIndexVersion();
  // Thrown before the cache is consulted, so without a build-time default a caller that names no
  // index version fails even if a cache entry exists.
  if (!version) throw lang::IllegalStateException("The JVM index version is missing from the build information");
  return *version;
}

fs::path provisionJvm(const std::string& id, const std::string& indexVersion,
                      const std::vector<std::string>& repositories) {
  platform::Environment env = platform::environment();
  auto logger = std::shared_ptr<resolver::ProgressLogger>(resolver::refreshLogger(env));
  resolver::CacheSettings settings = resolver::CacheSettings::fromEnvironment(env);
  // Both cache folders are prepared before the file cache and the provisioning that use them.
  resolver::ensureCacheFolder(settings.location, resolver::folderSetting(env, "COURSIER_CACHE", "coursier.cache"));
  fs::path archives = resolver::archiveCacheLocation(env);
  resolver::ensureCacheFolder(archives,
                              resolver::folderSetting(env, "COURSIER_ARCHIVE_CACHE", "coursier.archive.cache"));
  resolver::FileCache cache(settings, logger);
  std::vector<resolver::Repository> all = CoursierClient::resolverRepositories(repositories, env);
  resolver::jvm::JvmProvisioning provisioning{cache, all, archives,
                                              resolver::jvm::currentOs(), resolver::jvm::currentArch()};
  try {
    fs::path home = resolver::jvm::findJavaHome(id, indexVersion, provisioning);
    // The logger is stopped on success and on failure alike, and the original exception travels on
    // unchanged.
    logger->stop();
    return home;
  } catch (...) {
    logger->stop();
    throw;
  }
}

}  // namespace

std::string CoursierClient::javaHomeKey(const std::string& id, const std::string& indexVersion,
                                        const std::vector<std::string>& repositories) {
  // With id "zulu:25", index version "7" and repositories "a" and "b" the key is "zulu:25:7:a:b";
  // with no repositories it is "zulu:25:7:" and keeps its last colon.
  std::string key = id + ":" + indexVersion + ":";
  std::vector<std::string> sorted = sortedRepositories(repositories);
  for (size_t i = 0; i < sorted.size(); ++i) key += (i ? ":" : "") + sorted[i];
  return key;
}

CoursierClient::Path CoursierClient::resolveJavaHome(const std::string& id, const std::optional<std::string>& indexVersion,
                                                     const std::string& outDir,
                                                     const std::vector<std::string>& repositories) {
  // An absent index version and the same version given explicitly yield the same key, and a new
  // default makes the old entry stale.
  std::string version = indexVersion ? *indexVersion : defaultIndexVersion();
  return cached<Path>(
      cacheDir(outDir) / "java-home", javaHomeKey(id, version, repositories),
      [](const Path& home) { return fs::is_directory(home); },
      [&] { return provisionJvm(id, version, repositories); }, pathFormat());
}

}  // namespace zelk::launcher
