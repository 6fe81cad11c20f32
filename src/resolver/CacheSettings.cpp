#include "resolver/CacheSettings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <map>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/SharedConfig.hpp"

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
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

bool onMacOs() { return SystemProperties::get("os.name", "").rfind("Mac", 0) == 0; }

std::filesystem::path home() { return SystemProperties::get("user.home", "/"); }

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const std::map<std::string, double>& unitNanos() {
  static const std::map<std::string, double> units = [] {
    std::map<std::string, double> u;
    auto add = [&](std::initializer_list<const char*> names, double nanos) {
      for (const char* n : names) u[n] = nanos;
    };
    add({"d", "day", "days"}, 86400e9);
    add({"h", "hour", "hours"}, 3600e9);
    add({"min", "mins", "minute", "minutes"}, 60e9);
    add({"s", "sec", "secs", "second", "seconds"}, 1e9);
    add({"ms", "milli", "millis", "millisecond", "milliseconds"}, 1e6);
    add({"\xC2\xB5s", "micro", "micros", "microsecond", "microseconds"}, 1e3);
    add({"ns", "nano", "nanos", "nanosecond", "nanoseconds"}, 1);
    return u;
  }();
  return units;
}

}  // namespace

std::optional<std::string> resolverSetting(const platform::Environment& env, const std::string& variable,
                                           const std::string& property) {
  if (auto it = env.find(variable); it != env.end()) return it->second;
  return SystemProperties::get(property);
}

std::optional<Ttl> parseDuration(const std::string& input) {
  std::string text;
  for (char c : input)
    if (!std::isspace(static_cast<unsigned char>(c))) text += c;
  if (text == "Inf" || text == "PlusInf" || text == "+Inf") return Ttl{};
  if (!text.empty() && text.find_first_not_of('0') == std::string::npos) return Ttl{std::chrono::nanoseconds(0)};
  size_t numberEnd = 0;
  while (numberEnd < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[numberEnd])) || text[numberEnd] == '.' ||
          (numberEnd == 0 && (text[0] == '-' || text[0] == '+'))))
    ++numberEnd;
  std::string number = text.substr(0, numberEnd);
  auto unit = unitNanos().find(text.substr(numberEnd));
  if (number.empty() || number == "." || unit == unitNanos().end()) return std::nullopt;
  double value;
  try {
    value = std::stod(number);
  } catch (...) {
    return std::nullopt;
  }
  double nanos = value * unit->second;
  if (!std::isfinite(nanos) || std::fabs(nanos) > 9.2e18) return std::nullopt;
  return Ttl{std::chrono::nanoseconds(static_cast<int64_t>(nanos))};
}

std::vector<PolicyEntry> defaultPolicies() {
  return {{CachePolicy::LocalUpdateChanging}, {CachePolicy::FetchMissing}};
}

std::optional<std::vector<PolicyEntry>> parseModes(const std::string& text) {
  static const std::map<std::string, std::vector<PolicyEntry>> names = {
      {"offline", {{CachePolicy::LocalOnly}}},
      {"offline-no-changing", {{CachePolicy::LocalOnly, true}}},
      {"local", {{CachePolicy::LocalOnlyIfValid}}},
      {"update-local-changing", {{CachePolicy::LocalUpdateChanging}}},
      {"update-local", {{CachePolicy::LocalUpdate}}},
      {"update-local-no-changing", {{CachePolicy::LocalUpdate, true}}},
      {"update-changing", {{CachePolicy::UpdateChanging}}},
      {"update", {{CachePolicy::Update}}},
      {"update-no-changing", {{CachePolicy::Update, true}}},
      {"missing", {{CachePolicy::FetchMissing}}},
      {"missing-no-changing", {{CachePolicy::FetchMissing, true}}},
      {"force", {{CachePolicy::ForceDownload}}},
      {"force-no-changing", {{CachePolicy::ForceDownload, true}}},
      {"default", defaultPolicies()},
      {"pure", {{CachePolicy::LocalUpdateChanging, true}, {CachePolicy::FetchMissing, true}}},
      {"no-changing", {{CachePolicy::LocalUpdateChanging, true}, {CachePolicy::FetchMissing, true}}},
  };
  std::vector<PolicyEntry> result;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string name = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (name.empty()) continue;
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    result.insert(result.end(), it->second.begin(), it->second.end());
  }
  return result;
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
  if (env.contains(name)) return name;
  if (SystemProperties::get(property)) return "the property " + property;
  if (onMacOs()) return "the home folder";
  auto xdg = variable(env, "XDG_CACHE_HOME");
  return xdg && !xdg->empty() ? "XDG_CACHE_HOME" : "the home folder";
}

void ensureCacheFolder(const std::filesystem::path& folder, const std::string& setting) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec && !std::filesystem::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec)
    throw zelk::lang::IOException("The resolver cache " + folder.string() + " (from " + setting +
                                  ") cannot be used: " + ec.message());
}

std::vector<std::filesystem::path> configDirectories(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_CONFIG_DIR", "coursier.config-dir")) return {absoluteNormal(*configured)};
  if (onMacOs()) return {home() / "Library/Application Support/Coursier", home() / "Library/Preferences/Coursier"};
  auto xdg = variable(env, "XDG_CONFIG_HOME");
  std::filesystem::path base = xdg && !xdg->empty() ? std::filesystem::path(*xdg) : home() / ".config";
  return {absoluteNormal(base / "coursier")};
}

namespace {

std::vector<DirectCredentials> credentialsFrom(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_CREDENTIALS", "coursier.credentials")) {
    std::string text = configured->substr(std::min(configured->find_first_not_of(' '), configured->size()));
    if (text.rfind("file:", 0) == 0) return readCredentialsFile(fileUrlPath(text).value_or(text.substr(5)));
    if (text.rfind("/", 0) == 0) return readCredentialsFile(text);
    return parseCredentials(text);
  }
  std::vector<DirectCredentials> all;
  for (const auto& dir : configDirectories(env)) {
    auto main = readCredentialsFile(dir / "credentials.properties");
    all.insert(all.end(), main.begin(), main.end());
    std::error_code ec;
    std::vector<std::filesystem::path> extra;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "credentials", ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".", 0) != 0 && entry.path().extension() == ".properties") extra.push_back(entry.path());
    }
    std::sort(extra.begin(), extra.end());
    for (const auto& file : extra) {
      auto more = readCredentialsFile(file);
      all.insert(all.end(), more.begin(), more.end());
    }
  }
  return all;
}

int intProperty(const std::string& name, int fallback) {
  try {
    if (auto value = SystemProperties::get(name)) return std::stoi(*value);
  } catch (...) {
  }
  return fallback;
}

}  // namespace

CacheSettings CacheSettings::fromEnvironment(const platform::Environment& env) {
  CacheSettings settings;
  settings.location = cacheLocation(env);
  if (auto ttl = variable(env, "COURSIER_TTL"); ttl && parseDuration(*ttl))
    settings.ttl = *parseDuration(*ttl);
  else if (auto property = SystemProperties::get("coursier.ttl"); property && parseDuration(*property))
    settings.ttl = *parseDuration(*property);
  if (auto mode = resolverSetting(env, "COURSIER_MODE", "coursier.mode")) {
    auto parsed = parseModes(*mode);
    if (!parsed)
      std::cerr << "Warning: unrecognized mode in COURSIER_MODE environment variable, ignoring it." << std::endl;
    else if (parsed->empty())
      std::cerr << "Warning: no mode found in COURSIER_MODE environment variable, ignoring it." << std::endl;
    else
      settings.policies = *parsed;
  }
  // Those of the shared configuration file come first.
  settings.credentials = readSharedConfig(sharedConfigFile(env), std::cerr).credentials;
  auto more = credentialsFrom(env);
  settings.credentials.insert(settings.credentials.end(), more.begin(), more.end());
  settings.parallelDownloads = std::max(1, intProperty("coursier.parallel-download-count", 6));
  settings.attempts = std::max(1, intProperty("coursier.exception-retry", 5));
  settings.maxRedirects = intProperty("coursier.http.maxRedirects", intProperty("http.maxRedirects", 20));
  if (env.count("CI")) settings.maxRetryAfter = std::chrono::minutes(1);
  if (auto cap = resolverSetting(env, "COURSIER_MAX_HTTP_RETRY_AFTER", "coursier.max-http-retry-after")) {
    if (auto parsed = parseDuration(*cap); parsed && *parsed)
      settings.maxRetryAfter = std::chrono::duration_cast<std::chrono::milliseconds>(**parsed);
  }
  return settings;
}

}  // namespace resolver
