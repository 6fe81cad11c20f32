/*
 * Builds the predefined Maven and Ivy repositories and the short text that names a repository in
 * messages. The local ones are put together from system properties on each call, so a changed
 * property shows in the next call, and nothing is looked up on disk.
 */
#include "resolver/Repository.hpp"

#include <filesystem>

#include "platform/SystemProperties.hpp"

namespace resolver {

namespace {

using platform::SystemProperties;

// The file: URL of a folder, with one slash after "file:" and a trailing one.
std::string folderUrl(std::string path) {
  // The slash lets callers append a pattern directly: "/home/me/.ivy2" gives
  // "file:/home/me/.ivy2/", and an empty path gives "file:/".
  if (path.empty() || path.back() != '/') path += '/';
  return "file:" + path;
}

std::string ivyHome() {
  if (auto home = SystemProperties::get("coursier.ivy.home")) return *home;
  if (auto home = SystemProperties::get("ivy.home")) return *home;
  return (std::filesystem::path(SystemProperties::get("user.home", "/")) / ".ivy2").string();
}

}  // namespace

std::string describe(const Repository& repository) {
  if (const auto* maven = std::get_if<MavenRepository>(&repository)) return maven->root;
  return "ivy:" + std::get<IvyRepository>(repository).pattern;
}

MavenRepository central() { return {"https://repo1.maven.org/maven2", std::nullopt}; }

IvyRepository ivy2Local() {
  IvyRepository repository;
  repository.pattern = folderUrl(ivyHome()) + "local/" + kIvyDefaultPattern;
  repository.dropInfoAttributes = true;
  return repository;
}

IvyRepository ivy2Cache() {
  std::string base = folderUrl(ivyHome()) + "cache/";
  // Artifacts lie in a folder per type, "jars/" for the type "jar". Metadata lies directly in the
  // module's folder, as "ivy-1.0.xml" for type "ivy", revision "1.0" and extension "xml".
  IvyRepository repository;
  repository.pattern = base +
                       "(scala_[scalaVersion]/)(sbt_[sbtVersion]/)[organisation]/[module]/[type]s/"
                       "[artifact]-[revision](-[classifier]).[ext]";
  repository.metadataPattern =
      base + "(scala_[scalaVersion]/)(sbt_[sbtVersion]/)[organisation]/[module]/[type]-[revision](-[classifier]).[ext]";
  repository.withChecksums = false;
  return repository;
}

MavenRepository m2Local() {
  return {"file:" + (std::filesystem::path(SystemProperties::get("user.home", "/")) / ".m2" / "repository").string(),
          std::nullopt};
}

}  // namespace resolver
