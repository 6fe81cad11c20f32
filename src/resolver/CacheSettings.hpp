#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/System.hpp"
#include "resolver/Credentials.hpp"

namespace resolver {

// How the cache may serve a file, tried in list order until one yields it.
enum class CachePolicy {
  LocalOnly,            // the cached file, whatever its age
  LocalOnlyIfValid,     // the cached file; a changing one only within its time to live
  LocalUpdateChanging,  // the cached file; a changing one is checked for updates once its time to live ends
  LocalUpdate,          // the cached file; any one is checked for updates once its time to live ends
  UpdateChanging,       // a changing file is checked for updates now; others as FetchMissing
  Update,               // every file is checked for updates now, missing ones downloaded
  FetchMissing,         // the cached file, else a download
  ForceDownload,        // always a download
};

struct PolicyEntry {
  CachePolicy policy;
  bool rejectChanging = false;  // the "-no-changing" forms: a changing file is an error
  bool operator==(const PolicyEntry&) const = default;
};

// The time a changing file counts as fresh; none means forever.
using Ttl = std::optional<std::chrono::nanoseconds>;

// Parses a duration such as "24 hours", "5 min", "10s", "1.5d", "0" or "Inf".
// The outer optional is empty for a text that is not a duration.
std::optional<Ttl> parseDuration(const std::string& text);

// Parses a comma-separated list of mode names. Empty for an unknown name.
std::optional<std::vector<PolicyEntry>> parseModes(const std::string& text);

std::vector<PolicyEntry> defaultPolicies();

// Everything the file cache takes from its environment, the JVM resolver's own
// variables and properties included.
struct CacheSettings {
  std::filesystem::path location;
  std::vector<PolicyEntry> policies = defaultPolicies();
  Ttl ttl = std::chrono::hours(24);
  std::vector<DirectCredentials> credentials;
  int parallelDownloads = 6;
  int attempts = 5;  // per file, for transient failures and checksum mismatches
  std::chrono::milliseconds backoffInitialDelay{10};
  double backoffMultiplier = 2.0;
  int maxRedirects = 20;
  std::chrono::milliseconds maxRetryAfter{5000};
  // A transfer that receives nothing for this long fails and is not retried.
  std::chrono::seconds stallTimeout{60};
  // A connection must be made within this long; a host that stays silent holds a file once.
  std::chrono::seconds connectTimeout{30};

  // Reads COURSIER_CACHE, COURSIER_TTL, COURSIER_MODE, the credentials (of
  // the shared configuration file, then COURSIER_CREDENTIALS or the
  // credentials files), CI, and the matching system properties.
  // Warnings about ignored values go to standard error.
  static CacheSettings fromEnvironment(const platform::Environment& env);
  static CacheSettings fromEnvironment() { return fromEnvironment(platform::environment()); }
};

}  // namespace resolver
