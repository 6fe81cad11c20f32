/*
 * Works out the cache folder from the os.name and user.home properties and the environment map it
 * is given; it only builds the path and creates nothing on disk.
 */
#include "resolver/jvm/ResolverCacheBase.hpp"

#include "zelk/lang/SystemProperties.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

namespace {
// An unset variable and an empty one both give an empty string, so both lead to the default
// folder.
std::string valueOf(const std::map<std::string, std::string>& env, const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}
}  // namespace

fs::path resolverCacheBase(const std::map<std::string, std::string>& env) {
  std::string osName = zelk::lang::SystemProperties::get("os.name", "");
  fs::path home = zelk::lang::SystemProperties::get("user.home", "");
  if (osName.starts_with("Windows")) {
    std::string local = valueOf(env, "LOCALAPPDATA");
    return (local.empty() ? home / "AppData" / "Local" : fs::path(local)) / "Coursier" / "cache";
  }
  if (osName.starts_with("Mac")) return home / "Library" / "Caches" / "Coursier";
  // Reached for every system whose name starts with neither Windows nor Mac.
  std::string xdg = valueOf(env, "XDG_CACHE_HOME");
  return (xdg.empty() ? home / ".cache" : fs::path(xdg)) / "coursier";
}

}  // namespace resolver::jvm
