#include "zelk/launcher/CoursierClient.hpp"

#include <algorithm>
#include <iostream>

#include "platform/System.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/DefaultRepositories.hpp"
#include "resolver/Mirrors.hpp"
#include "resolver/Progress.hpp"
#include "resolver/fetch/Fetch.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/PathSerializer.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/util/Jvm.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

std::u16string utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t length = 1;
    size_t remaining = text.size() - i;
    if (c >= 0xF0 && remaining >= 4) {
      code = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && remaining >= 3) {
      code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && remaining >= 2) {
      code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// Split at every "|", trailing empty pieces dropped (a lone empty text stays one entry).
std::vector<std::string> environmentEntries(const std::optional<std::string>& value) {
  if (!value) return {};
  if (value->empty()) return {""};
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t bar = value->find('|', start);
    pieces.push_back(value->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::string launcherVersion() {
  const auto& version = constants::BuildInfo::zelkVersion();
  if (!version) throw lang::IllegalStateException("The launcher's version is missing from its build information");
  return *version;
}

std::vector<fs::path> resolveClassPath(const std::string& version, const std::vector<std::string>& sorted) {
  platform::Environment env = platform::environment();
  auto logger = std::shared_ptr<resolver::ProgressLogger>(resolver::refreshLogger(env));
  resolver::CacheSettings settings = resolver::CacheSettings::fromEnvironment(env);
  resolver::ensureCacheFolder(settings.location, resolver::folderSetting(env, "COURSIER_CACHE", "coursier.cache"));
  resolver::FileCache cache(settings, logger);
  std::vector<resolver::Repository> repositories = CoursierClient::resolverRepositories(sorted, env);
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
  for (auto& file : files) file = CoursierClient::fromPotentiallyRelativeSerializedPath(file);
  return files;
}

}  // namespace

std::vector<resolver::Repository> CoursierClient::resolverRepositories(const std::vector<std::string>& configured,
                                                                      const platform::Environment& env) {
  std::vector<resolver::Repository> repositories = api::daemon::get(util::Jvm::reposFromStrings(configured));
  auto defaults = resolver::defaultRepositories(env, std::cerr);
  repositories.insert(repositories.end(), defaults.begin(), defaults.end());
  return resolver::applyMirrors(repositories, resolver::loadMirrors(env));
}

CoursierClient::Path CoursierClient::cacheDir(const std::string& outDir) {
  return api::PathRef::toAbsNioPath(outDir) / "zelk-daemon" / "cache";
}

CoursierClient::Path CoursierClient::fromPotentiallyRelativeSerializedPath(const Path& file) {
  Path path = api::PathSerializer::inForce().deserialize(file);
  return api::PathRef::toAbsNioPath(path);
}

const api::JsonFormat<CoursierClient::Path>& CoursierClient::pathFormat() { return api::JsonFormatters::pathReadWrite(); }

const api::JsonFormat<std::vector<CoursierClient::Path>>& CoursierClient::classPathFormat() {
  static const api::JsonFormat<std::vector<Path>> format{
      [](const std::vector<Path>& paths, json::Json& out) {
        out = json::Json::array();
        for (const auto& p : paths) out.push_back(pathFormat().toJson(p));
      },
      [](const json::Value& in, json::ReadContext& ctx) {
        if (in.kind != json::Value::Kind::Array) ctx.expected(in, "sequence");
        std::vector<Path> paths;
        paths.reserve(in.items.size());
        for (size_t i = 0; i < in.items.size(); ++i) {
          auto scope = ctx.position(i);
          paths.push_back(pathFormat().read(in.items[i], ctx));
        }
        return paths;
      }};
  return format;
}

std::vector<std::string> CoursierClient::sortedRepositories(std::vector<std::string> repositories) {
  std::stable_sort(repositories.begin(), repositories.end(),
                   [](const std::string& a, const std::string& b) { return utf16(a) < utf16(b); });
  return repositories;
}

std::string CoursierClient::classPathKey(const std::string& version, const std::optional<std::string>& coursierRepositories,
                                         const std::vector<std::string>& repositories) {
  std::vector<std::string> entries = environmentEntries(coursierRepositories);
  std::reverse(entries.begin(), entries.end());
  return version + " " + join(entries, "|") + "|" + join(sortedRepositories(repositories), "|");
}

std::vector<CoursierClient::Path> CoursierClient::resolveZelkDaemon(const std::string& outDir,
                                                                    const std::vector<std::string>& repositories) {
  std::string version = launcherVersion();
  std::shared_ptr<const platform::Environment> env = platform::environmentSnapshot();
  auto variable = env->find("COURSIER_REPOSITORIES");
  std::optional<std::string> coursierRepositories;
  if (variable != env->end()) coursierRepositories = variable->second;
  std::vector<std::string> sorted = sortedRepositories(repositories);
  return cached<std::vector<Path>>(
      cacheDir(outDir) / "zelk-daemon-classpath", classPathKey(version, coursierRepositories, repositories),
      [](const std::vector<Path>& paths) {
        return std::all_of(paths.begin(), paths.end(), [](const Path& p) { return fs::exists(p); });
      },
      [&] { return resolveClassPath(version, sorted); }, classPathFormat());
}

}  // namespace zelk::launcher
