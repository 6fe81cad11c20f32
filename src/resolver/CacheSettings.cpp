/*
 * Gathers the file cache's settings from environment variables, system properties and credentials
 * files, on top of the defaults the struct declares. The two parsers turn text into a duration or
 * a list of policies and report bad text as an empty result, so fromEnvironment can keep the value
 * it already has. Credentials are collected as one list in which order is kept: shared
 * configuration first, then either the configured setting or the files of the configuration
 * folders.
 */
#include "resolver/CacheSettings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <ostream>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/StandardStreams.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/ResolverFolders.hpp"
#include "resolver/SharedConfig.hpp"

namespace resolver {

namespace {

using platform::SystemProperties;

// Built once, on first use. Names are matched exactly, case included, so "H" is no unit.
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

// With white space dropped, "24 hours" becomes "24hours", which splits into "24" and "hours": 24 *
// 3600e9 = 8.64e13 nanoseconds. A leading minus is accepted, so callers may get a negative
// duration.
std::optional<Ttl> parseDuration(const std::string& input) {
  std::string text;
  for (char c : input)
    if (!std::isspace(static_cast<unsigned char>(c))) text += c;
  // An engaged result holding an empty Ttl: the text was understood and means forever, unlike the
  // nullopt returned for bad text.
  if (text == "Inf" || text == "PlusInf" || text == "+Inf") return Ttl{};
  // Zero is the one number that needs no unit; "5" alone fails below because the empty unit is not
  // in the table.
  if (!text.empty() && text.find_first_not_of('0') == std::string::npos) return Ttl{std::chrono::nanoseconds(0)};
  size_t numberEnd = 0;
  // A sign counts as part of the number only in first place.
  while (numberEnd < text.size() && (std::isdigit(static_cast<unsigned char>(text[numberEnd])) ||
                                     text[numberEnd] == '.' || (numberEnd == 0 && (text[0] == '-' || text[0] == '+'))))
    ++numberEnd;
  std::string number = text.substr(0, numberEnd);
  auto unit = unitNanos().find(text.substr(numberEnd));
  if (number.empty() || number == "." || unit == unitNanos().end()) return std::nullopt;
  double value;
  // stod throws for a lone sign and for a number beyond the range of a double.
  try {
    value = std::stod(number);
  } catch (...) {
    return std::nullopt;
  }
  double nanos = value * unit->second;
  // The limit lies just under the largest 64-bit count (about 9.22e18), since converting a larger
  // double would be undefined. "200000 days" is 1.728e19 and is refused.
  if (!std::isfinite(nanos) || std::fabs(nanos) > 9.2e18) return std::nullopt;
  return Ttl{std::chrono::nanoseconds(static_cast<int64_t>(nanos))};
}

// Order matters: the cached copy is tried first, and a download comes only when that yields
// nothing.
std::vector<PolicyEntry> defaultPolicies() { return {{CachePolicy::LocalUpdateChanging}, {CachePolicy::FetchMissing}}; }

std::optional<std::vector<PolicyEntry>> parseModes(const std::string& text) {
  // The second value of an entry is rejectChanging. A name may stand for several entries, as
  // "default" and "pure" do.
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
  // Empty items are skipped, so "update,,missing" gives two entries and "," gives an empty list,
  // which the caller tells apart from the nullopt of an unknown name. One unknown name discards
  // the whole list.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string name(zelk::toolbox::trimXmlSpace(text.substr(start, end - start)));
    start = end + 1;
    if (name.empty()) continue;
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    result.insert(result.end(), it->second.begin(), it->second.end());
  }
  return result;
}

namespace {

// A configured setting replaces the credentials files of the configuration folders altogether; it
// is not merged with them.
std::vector<DirectCredentials> credentialsFrom(const platform::Environment& env) {
  if (auto configured = resolverSetting(env, "COURSIER_CREDENTIALS", "coursier.credentials")) {
    // For a text of spaces only the search gives npos; the min turns that into the size, so substr
    // yields an empty string instead of throwing.
    std::string text = configured->substr(std::min(configured->find_first_not_of(' '), configured->size()));
    // A form that fileUrlPath does not take, such as "file:creds", falls back to the text after
    // the colon, here the relative path "creds".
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
    // With the error code, a missing "credentials" folder gives an empty iteration rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "credentials", ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".", 0) != 0 && entry.path().extension() == ".properties") extra.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of the credentials the same on each
    // run.
    std::sort(extra.begin(), extra.end());
    for (const auto& file : extra) {
      auto more = readCredentialsFile(file);
      all.insert(all.end(), more.begin(), more.end());
    }
  }
  return all;
}

// An unset property, a text that does not start with a number and one too large for an int all
// give the fallback. stoi stops at the first non-digit, so "8x" reads as 8.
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
  // A COURSIER_TTL that does not parse is passed over without a warning, and the property gets its
  // turn; when neither parses, the default stays.
  if (auto ttl = env.find("COURSIER_TTL"); ttl != env.end() && parseDuration(ttl->second))
    settings.ttl = *parseDuration(ttl->second);
  else if (auto property = SystemProperties::get("coursier.ttl"); property && parseDuration(*property))
    settings.ttl = *parseDuration(*property);
  // After either warning the policies remain the default ones, so a mistyped mode does not stop
  // the run.
  if (auto mode = resolverSetting(env, "COURSIER_MODE", "coursier.mode")) {
    auto parsed = parseModes(*mode);
    if (!parsed)
      platform::standardError() << "Warning: unrecognized mode in COURSIER_MODE environment variable, ignoring it."
                                << std::endl;
    else if (parsed->empty())
      platform::standardError() << "Warning: no mode found in COURSIER_MODE environment variable, ignoring it."
                                << std::endl;
    else
      settings.policies = *parsed;
  }
  // Those of the shared configuration file come first.
  settings.credentials = readSharedConfig(sharedConfigFile(env), platform::standardError()).credentials;
  auto more = credentialsFrom(env);
  settings.credentials.insert(settings.credentials.end(), more.begin(), more.end());
  // A count of zero or less is raised to 1, so there is at least one download slot and one attempt
  // per file.
  settings.parallelDownloads = std::max(1, intProperty("coursier.parallel-download-count", 6));
  settings.attempts = std::max(1, intProperty("coursier.exception-retry", 5));
  // The inner call supplies the fallback: the resolver's own property wins, then the general one,
  // then 20.
  settings.maxRedirects = intProperty("coursier.http.maxRedirects", intProperty("http.maxRedirects", 20));
  // Must come before the explicit setting below, which overrides it. The presence of CI is what
  // counts, whatever its value.
  if (env.count("CI")) settings.maxRetryAfter = std::chrono::minutes(1);
  if (auto cap = resolverSetting(env, "COURSIER_MAX_HTTP_RETRY_AFTER", "coursier.max-http-retry-after")) {
    // "Inf" parses to an empty Ttl, which has no length to store, so the cap set so far stays in
    // force, as it does for bad text.
    if (auto parsed = parseDuration(*cap); parsed && *parsed)
      settings.maxRetryAfter = std::chrono::duration_cast<std::chrono::milliseconds>(**parsed);
  }
  return settings;
}

}  // namespace resolver
