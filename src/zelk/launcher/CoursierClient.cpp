#include "zelk/launcher/CoursierClient.hpp"

#include <algorithm>
#include <ostream>

#include "platform/StandardStreams.hpp"
#include "platform/System.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/DefaultRepositories.hpp"
#include "resolver/Mirrors.hpp"
#include "resolver/Progress.hpp"
#include "resolver/ResolverFolders.hpp"
#include "resolver/fetch/Fetch.hpp"
#include "resolver/jvm/JavaHome.hpp"
#include "resolver/jvm/JvmPlatform.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/PathSerializer.hpp"
#include "zelk/client/Versions.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/CoursierCacheFiles.hpp"
#include "zelk/util/Jvm.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

// The version selects the daemon artifact to fetch and also begins the class path's cache key, so
// there is no sensible fallback when it is missing.
std::string launcherVersion() {
  const auto& version = constants::BuildInfo::zelkVersion();
  if (!version) throw lang::IllegalStateException("The launcher's version is missing from its build information");
  return *version;
}

std::string defaultIndexVersion() {
  const auto& version = client::Versions::coursierJvmIndexVersion();
  if (!version) throw lang::IllegalStateException("The JVM index version is missing from the build information");
  return *version;
}

// The repositories of one resolver request: the configured ones (parsed in
// the order given; a bad text raises the failure of Jvm::reposFromStrings),
// then the resolver's defaults, with the user's mirrors applied.
std::vector<resolver::Repository> resolverRepositories(const std::vector<std::string>& configured,
                                                       const platform::Environment& env) {
  std::vector<resolver::Repository> repositories = api::daemon::get(util::Jvm::reposFromStrings(configured));
  auto defaults = resolver::defaultRepositories(env, platform::standardError());
  repositories.insert(repositories.end(), defaults.begin(), defaults.end());
  return resolver::applyMirrors(repositories, resolver::loadMirrors(env));
}

// The file cache of one resolver request, its folder made first.
resolver::FileCache openFileCache(const platform::Environment& env,
                                  const std::shared_ptr<resolver::ProgressLogger>& logger) {
  resolver::CacheSettings settings = resolver::CacheSettings::fromEnvironment(env);
  resolver::ensureCacheFolder(settings.location, resolver::folderSetting(env, "COURSIER_CACHE", "coursier.cache"));
  return resolver::FileCache(settings, logger);
}

std::vector<std::string> resolveClassPath(const std::string& version, const std::vector<std::string>& sorted,
                                          const platform::Environment& env) {
  auto logger = std::shared_ptr<resolver::ProgressLogger>(resolver::refreshLogger(env));
  resolver::FileCache cache = openFileCache(env, logger);
  std::vector<resolver::Repository> repositories = resolverRepositories(sorted, env);
  resolver::maven::Dependency engine{"com.vundrel", "zelk-runner-daemon_3", version, "", "", {}};
  std::vector<fs::path> files;
  try {
    files = resolver::fetchClassPath(cache, repositories, {engine});
  } catch (const resolver::maven::ResolutionError& e) {
    logger->stop();
    throw lang::RuntimeException(e.toString());
  } catch (const resolver::FetchError& e) {
    logger->stop();
    throw lang::RuntimeException(e.toString());
  }
  logger->stop();
  std::vector<std::string> texts;
  for (const fs::path& file : files)
    texts.push_back(CoursierClient::fromPotentiallyRelativeSerializedPath(file).string());
  return texts;
}

fs::path provisionJvm(const std::string& id, const std::string& indexVersion,
                      const std::vector<std::string>& repositories, const platform::Environment& env) {
  auto logger = std::shared_ptr<resolver::ProgressLogger>(resolver::refreshLogger(env));
  resolver::FileCache cache = openFileCache(env, logger);
  fs::path archives = resolver::archiveCacheLocation(env);
  resolver::ensureCacheFolder(archives,
                              resolver::folderSetting(env, "COURSIER_ARCHIVE_CACHE", "coursier.archive.cache"));
  std::vector<resolver::Repository> all = resolverRepositories(repositories, env);
  resolver::jvm::JvmProvisioning provisioning{cache, all, archives, resolver::jvm::currentOs(),
                                              resolver::jvm::currentArch()};
  try {
    fs::path home = resolver::jvm::findJavaHome(id, indexVersion, provisioning);
    logger->stop();
    return home;
  } catch (...) {
    logger->stop();
    throw;
  }
}

}  // namespace

CoursierClient::Path CoursierClient::cacheDir(const Path& regularOutDir) {
  return regularOutDir / "zelk-daemon" / "cache";
}

CoursierClient::Path CoursierClient::fromPotentiallyRelativeSerializedPath(const Path& file) {
  // The order matters: the serializer in force first turns its stored form back into a path, and
  // only that result is made absolute.
  Path path = api::PathSerializer::inForce().deserialize(file);
  return api::PathRef::toAbsNioPath(path);
}

std::vector<std::string> CoursierClient::resolveZelkDaemon(const RunContext& run,
                                                           const std::vector<std::string>& repositories) {
  std::string version = launcherVersion();
  std::vector<std::string> sorted = sortedRepositories(repositories);
  return cached<std::vector<std::string>>(
      cacheDir(run.regularOutDir) / "zelk-daemon-classpath",
      classPathKey(version, run.variable("COURSIER_REPOSITORIES"), repositories),
      [](const std::vector<std::string>& files) {
        return std::all_of(files.begin(), files.end(),
                           [](const std::string& file) { return platform::existsFollowingLinks(file); });
      },
      [&] { return resolveClassPath(version, sorted, *run.processEnv); }, classPathFormat());
}

CoursierClient::Path CoursierClient::resolveJavaHome(const std::string& id,
                                                     const std::optional<std::string>& indexVersion,
                                                     const RunContext& run,
                                                     const std::vector<std::string>& repositories) {
  std::string version = indexVersion ? *indexVersion : defaultIndexVersion();
  return cached<Path>(
      cacheDir(run.regularOutDir) / "java-home", javaHomeKey(id, version, repositories),
      [](const Path& home) { return fs::is_directory(home); },
      [&] { return provisionJvm(id, version, repositories, *run.processEnv); }, api::JsonFormatters::pathReadWrite());
}

}  // namespace zelk::launcher
