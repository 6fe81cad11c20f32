/*
 * Collects mirror definitions from the user's configuration and rewrites repositories so that they
 * point at the mirrors. loadMirrors turns each source into Mirror values through
 * parseMirrorDefinition or parseMirrors and joins them in a fixed order. applyMirrors takes the
 * first mirror that matches, so that order is also the priority. Matching compares plain strings,
 * which is why both parsers strip trailing slashes from sources and destinations.
 */
#include "resolver/Mirrors.hpp"

#include <algorithm>
#include <map>

#include "base/lang/Properties.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Files.hpp"
#include "base/toolbox/Text.hpp"
#include "resolver/ResolverFolders.hpp"
#include "resolver/SharedConfig.hpp"

namespace resolver {

namespace {

std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::vector<std::string> splitSources(const std::string& text) {
  std::vector<std::string> out = zelk::toolbox::splitTrimmedDroppingEmpties(text, ';', zelk::toolbox::trimSpaceAndTab);
  for (std::string& item : out) item = withoutTrailingSlash(item);
  return out;
}

std::vector<Mirror> readMirrorFile(const std::filesystem::path& file) {
  std::optional<std::string> text = zelk::toolbox::readWholeFile(file);
  if (!text) return {};
  return parseMirrors(*text);
}

// The root a mirror gives `root`, when it applies.
std::optional<std::string> mirrored(const Mirror& mirror, const std::string& root, bool isMaven) {
  for (const auto& from : mirror.from) {
    if (mirror.maven) {
      // A Maven mirror replaces the root as a whole. Only here is "*" a wildcard; a tree mirror
      // compares it literally.
      if (isMaven && (from == "*" || from == root)) return mirror.to;
    } else if (root == from || root.rfind(from + "/", 0) == 0) {
      return mirror.to + root.substr(from.size());
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<Mirror> parseMirrors(const std::string& propertiesText) {
  std::map<std::string, std::map<std::string, std::string>> byName;
  for (const auto& [key, value] : zelk::lang::readProperties(propertiesText)) {
    // The last dot divides the key, so names may hold dots: "a.b.from" is entry "from" of mirror
    // "a.b". Keys without a dot are ignored.
    size_t dot = key.rfind('.');
    if (dot != std::string::npos) byName[key.substr(0, dot)][key.substr(dot + 1)] = value;
  }
  std::vector<Mirror> mirrors;
  // The map is sorted, so mirrors come out by name and not in the order of the text, which decides
  // who wins when two match.
  for (const auto& [name, entries] : byName) {
    auto from = entries.find("from");
    if (from == entries.end()) throw zelk::lang::IllegalArgumentException("Property " + name + ".from not found");
    auto to = entries.find("to");
    if (to == entries.end()) throw zelk::lang::IllegalArgumentException("Property " + name + ".to not found");
    Mirror mirror{splitSources(from->second), withoutTrailingSlash(to->second), false};
    if (auto type = entries.find("type"); type != entries.end()) {
      if (type->second == "maven")
        mirror.maven = true;
      else if (type->second != "tree")
        throw zelk::lang::IllegalArgumentException("Invalid value for property " + name + ".type");
    }
    mirrors.push_back(std::move(mirror));
  }
  return mirrors;
}

Mirror parseMirrorDefinition(const std::string& definition) {
  Mirror mirror{{}, "", true};
  std::string rest = definition;
  if (rest.rfind("maven:", 0) == 0) {
    rest = rest.substr(6);
  } else if (rest.rfind("tree:", 0) == 0) {
    mirror.maven = false;
    rest = rest.substr(5);
  }
  size_t equals = rest.find('=');
  if (equals != std::string::npos) {
    mirror.to = withoutTrailingSlash(rest.substr(0, equals));
    mirror.from = splitSources(rest.substr(equals + 1));
  }
  // Without an "=" both sides are still empty, so this check covers that case too.
  if (mirror.to.empty() || mirror.from.empty())
    throw zelk::lang::IllegalArgumentException("Invalid mirror definition '" + definition +
                                               "', expected 'dest=source1;source2;...'");
  return mirror;
}

std::vector<Mirror> loadMirrors(const platform::Environment& env) {
  std::vector<Mirror> mirrors;
  for (const std::string& definition : readSharedConfig(sharedConfigFile(env)).mirrors)
    mirrors.push_back(parseMirrorDefinition(definition));
  // A named file replaces the search of the configuration folders even when it cannot be read and
  // so gives no mirrors.
  if (auto file = resolverSetting(env, "COURSIER_MIRRORS", "coursier.mirrors")) {
    auto more = readMirrorFile(*file);
    mirrors.insert(mirrors.end(), more.begin(), more.end());
  } else {
    for (const auto& dir : configDirectories(env)) {
      auto more = readMirrorFile(dir / "mirror.properties");
      mirrors.insert(mirrors.end(), more.begin(), more.end());
    }
  }
  if (auto extra = resolverSetting(env, "COURSIER_EXTRA_MIRRORS", "coursier.mirrors.extra")) {
    auto more = readMirrorFile(*extra);
    mirrors.insert(mirrors.end(), more.begin(), more.end());
  }
  return mirrors;
}

std::vector<Repository> applyMirrors(const std::vector<Repository>& repositories, const std::vector<Mirror>& mirrors) {
  std::vector<Repository> result;
  for (Repository repository : repositories) {
    for (const auto& mirror : mirrors) {
      if (auto* maven = std::get_if<MavenRepository>(&repository)) {
        if (auto root = mirrored(mirror, maven->root, true)) {
          *maven = MavenRepository{*root, std::nullopt};
          // Stopping here means a rewritten root is not matched against the later mirrors, so
          // mirrors do not chain.
          break;
        }
      } else {
        auto& ivy = std::get<IvyRepository>(repository);
        std::string prefix = ivy.pattern.substr(0, ivy.pattern.find_first_of("[("));
        std::string root = withoutTrailingSlash(prefix);
        if (auto target = mirrored(mirror, root, false)) {
          ivy.pattern = *target + ivy.pattern.substr(root.size());
          // A metadata pattern that starts elsewhere keeps its place.
          if (ivy.metadataPattern && ivy.metadataPattern->rfind(root, 0) == 0)
            ivy.metadataPattern = *target + ivy.metadataPattern->substr(root.size());
          ivy.authentication.reset();
          break;
        }
      }
    }
    // Compared after the rewriting, so two repositories sent to the same mirror collapse into one,
    // at the place of the first.
    if (std::find(result.begin(), result.end(), repository) == result.end()) result.push_back(std::move(repository));
  }
  return result;
}

}  // namespace resolver
