#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "resolver/Artifact.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/Http.hpp"

namespace resolver {

// The end of one request with its redirects and credentials.
struct RemoteOutcome {
  std::optional<HttpResponse> response;  // the final 2xx response
  std::optional<ArtifactError> error;
  long status = 0;         // of the final response, when there was one
  bool retryable = false;  // a server error, too many requests, or a failed transfer
  std::optional<std::chrono::milliseconds> retryAfter;
};

// GET (or HEAD) `url`, following redirects (http to https allowed, https to
// http refused, at most settings.maxRedirects). Optional credentials are first
// left out and sent when the server refuses with a 4xx; the repository's own
// are sent at once. On a redirect to another host the credentials are dropped
// unless they pass on redirect, and the target's matching credentials apply.
// `rangeFrom` and `onResponse` go into each request (see HttpRequest).
RemoteOutcome remoteRequest(const CacheSettings& settings, const std::string& url,
                            const std::optional<Authentication>& authentication, bool head, const BodySink& body,
                            const ProgressSink& progress, std::optional<int64_t> rangeFrom = std::nullopt,
                            const ResponseSink& onResponse = {});

// Parses a Retry-After value: seconds, or an HTTP date. A wait longer than
// kLongestRetryAfter (far above any cap on waits) is cut to it.
constexpr std::chrono::seconds kLongestRetryAfter = std::chrono::hours(24 * 366);
std::optional<std::chrono::milliseconds> parseRetryAfter(const std::string& value);

}  // namespace resolver
