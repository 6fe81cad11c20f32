/*
 * Works out the folders for the resolver's cache, archive cache and configuration. Each is chosen
 * in the same order: its environment variable, its system property, the macOS library folders, the
 * XDG variable, then the home folder. These functions only compute paths; ensureCacheFolder alone
 * touches the disk. folderSetting repeats the order to name the setting that decided, so a change
 * to the order has to be made there too.
 */
#include "resolver/ResolverFolders.hpp"

#include <system_error>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"

namespace resolver {

namespace {

using platform::SystemProperties;

std::optional<std::string> variable(const platform::Environment& env, const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

// A relative folder is resolved against the current directory; the empty
// text names the current directory itself.
std::filesystem::path absoluteNormal(const std::filesystem::path& p) {
  std::filesystem::path absolute = p.is_absolute() ? p : std::filesystem::path(platform::currentDirectory()) / p;
  absolute = absolute.lexically_normal();
  // A trailing slash leaves an empty file name, so "/a/b/" is cut to "/a/b". The empty path needs
  // this as well, since joining it to the current directory adds such a slash. The root has no
  // relative part and stays "/".
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

bool onMacOs() { return SystemProperties::get("os.name", "").rfind("Mac", 0) == 0; }

std::filesystem::path home() { return SystemProperties::get("user.home", "/"); }

}  // namespace

std::optional<std::string> resolverSetting(const platform::Environment& env, const std::string& variable,
                                           const std::string& property) {
  // A variable that is set but empty still wins over the property, and absoluteNormal then makes
  // it the current directory. The XDG variables differ: empty counts as unset there.
  if (auto it = env.find(variable); it != env.end()) return it->second;
  return SystemProperties::get(property);
}

std::filesystem::path cacheLocation(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_CACHE", "coursier.cache")) return absoluteNormal(*configured);
  if (onMacOs()) return home() / "Library/Caches/Coursier/v1";
  auto xdg = variable(env, "XDG_CACHE_HOME");
  std::filesystem::path base = xdg && !xdg->empty() ? std::filesystem::path(*xdg) : home() / ".cache";
  return absoluteNormal(base / "coursier" / "v1");
}

std::filesystem::path archiveCacheLocation(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_ARCHIVE_CACHE", "coursier.archive.cache"))
    return absoluteNormal(*configured);
  if (onMacOs()) return home() / "Library/Caches/Coursier/arc";
  auto xdg = variable(env, "XDG_CACHE_HOME");
  return absoluteNormal((xdg && !xdg->empty() ? std::filesystem::path(*xdg) : home() / ".cache") / "coursier" / "arc");
}

std::string folderSetting(const platform::Environment& env, const std::string& name, const std::string& property) {
  // The tests mirror those of the location functions, so here too an empty variable counts as set.
  if (env.contains(name)) return name;
  if (SystemProperties::get(property)) return "the property " + property;
  if (onMacOs()) return "the home folder";
  auto xdg = variable(env, "XDG_CACHE_HOME");
  return xdg && !xdg->empty() ? "XDG_CACHE_HOME" : "the home folder";
}

void ensureCacheFolder(const std::filesystem::path& folder, const std::string& setting) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Catches a path that exists but is no directory, in case create_directories reported nothing.
  // If is_directory itself fails it returns false, and its own error is replaced by this one.
  if (!ec && !std::filesystem::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec)
    throw zelk::lang::IOException("The resolver cache " + folder.string() + " (from " + setting +
                                  ") cannot be used: " + ec.message());
}

std::vector<std::filesystem::path> configDirectories(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_CONFIG_DIR", "coursier.config-dir"))
    return {absoluteNormal(*configured)};
  // Callers have to handle more than one directory: macOS gives two, in this order, and the other
  // cases one.
  if (onMacOs()) return {home() / "Library/Application Support/Coursier", home() / "Library/Preferences/Coursier"};
  auto xdg = variable(env, "XDG_CONFIG_HOME");
  std::filesystem::path base = xdg && !xdg->empty() ? std::filesystem::path(*xdg) : home() / ".config";
  return {absoluteNormal(base / "coursier")};
}

}  // namespace resolver
