/*
 * Carries one logical request through the several HTTP exchanges it may need. remoteRequest loops
 * over httpPerform: a redirection changes the URL, a refusal can repeat the request with
 * credentials, and everything else leaves the loop as a RemoteOutcome. refusedRedirection decides
 * whether a hop is allowed, and fromStatus turns the final status into a response or an error. The
 * outcome only says whether a retry makes sense and how long to wait; retrying is left to the
 * caller.
 */
#include "resolver/RemoteRequest.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>

#include "resolver/Url.hpp"

namespace resolver {

namespace {

ArtifactError error(ArtifactError::Kind kind, std::string message) { return ArtifactError{kind, std::move(message)}; }

// What an HTTP status means for the file; none for success.
RemoteOutcome fromStatus(const HttpResponse& response, const std::string& url) {
  RemoteOutcome outcome;
  long status = response.status;
  outcome.status = status;
  if (status >= 200 && status < 300) {
    outcome.response = response;
    return outcome;
  }
  using Kind = ArtifactError::Kind;
  if (status == 404) {
    outcome.error = error(Kind::NotFound, "not found: " + url);
  } else if (status == 403) {
    outcome.error = error(Kind::Forbidden, "forbidden: " + url);
  } else if (status == 401) {
    auto realm = response.realm();
    outcome.error = error(Kind::Unauthorized, "unauthorized: " + url + (realm ? " (" + *realm + ")" : ""));
  } else if (status == 407) {
    outcome.error = error(Kind::Unauthorized, "proxy authentication required: " + url);
  } else {
    outcome.error =
        error(Kind::Download, "download error: HTTP status " + std::to_string(status) + " while downloading " + url);
    // Too many requests and server errors may pass with time; the other statuses that get here,
    // such as 410, are final. retryAfter is filled independently of this flag, so a wait alone
    // does not mean that a retry is worthwhile.
    outcome.retryable = status == 429 || status >= 500;
    if (auto after = response.header("retry-after")) outcome.retryAfter = parseRetryAfter(*after);
  }
  return outcome;
}

// Why the `redirects`-th redirection, from `current` to `target`, is not
// followed; none when it is.
std::optional<ArtifactError> refusedRedirection(const CacheSettings& settings, const std::string& url,
                                                const std::string& current, const std::string& target, int redirects) {
  auto from = splitUrl(current), to = splitUrl(target);
  // Only http and https targets pass, so a server cannot redirect a download to a file: URL.
  bool web = to && (to->scheme == "http" || to->scheme == "https");
  if (!web || (from && from->scheme == "https" && to->scheme == "http"))
    return error(ArtifactError::Kind::Download,
                 "download error: refused redirection from " + current + " to " + target);
  // The count includes the hop now being asked for: with a limit of 3 the fourth redirection is
  // refused, with 0 the first.
  if (redirects > settings.maxRedirects)
    return error(ArtifactError::Kind::Download, "Too many redirections for " + url + " (more than " +
                                                    std::to_string(settings.maxRedirects) + " redirections)");
  return std::nullopt;
}

}  // namespace

std::optional<std::chrono::milliseconds> parseRetryAfter(const std::string& value) {
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
    std::chrono::seconds::rep seconds = 0;
    for (char digit : value) {
      // Testing the cap after each digit ends the loop before a long number can overflow. The cap
      // is 366 days, or 31622400 seconds: "120" gives two minutes, and "99999999999" returns the
      // cap at its eighth digit.
      seconds = seconds * 10 + (digit - '0');
      if (seconds >= kLongestRetryAfter.count()) return kLongestRetryAfter;
    }
    return std::chrono::seconds(seconds);
  }
  time_t when = curl_getdate(value.c_str(), nullptr);
  // curl_getdate gives -1 for text it cannot read as a date. The result is then no wait at all,
  // which differs from a wait of zero.
  if (when < 0) return std::nullopt;
  // In seconds first: a far date overflows the clock's own unit.
  time_t now = std::time(nullptr);
  if (when - now >= kLongestRetryAfter.count()) return kLongestRetryAfter;
  auto wait = std::chrono::system_clock::from_time_t(when) - std::chrono::system_clock::now();
  // A date that has already passed gives zero, not a negative wait.
  return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(wait));
}

RemoteOutcome remoteRequest(const CacheSettings& settings, const std::string& url,
                            const std::optional<Authentication>& authentication, bool head, const BodySink& body,
                            const ProgressSink& progress, std::optional<int64_t> rangeFrom,
                            const ResponseSink& onResponse) {
  std::string current = url;
  // These two change separately: credentials is what may be sent to the current URL,
  // sendCredentials whether the next request carries it.
  std::optional<Authentication> credentials = authentication;
  bool sendCredentials = credentials && !credentials->optional;
  int redirects = 0;
  while (true) {
    HttpRequest request{current,
                        head,
                        sendCredentials ? credentials : std::nullopt,
                        settings.stallTimeout,
                        settings.connectTimeout,
                        rangeFrom,
                        onResponse};
    auto performed = httpPerform(request, body, progress);
    if (auto* failure = std::get_if<TransferFailure>(&performed)) {
      RemoteOutcome outcome;
      outcome.error =
          error(ArtifactError::Kind::Download, "download error: " + failure->message + " while downloading " + url);
      outcome.retryable = failure->retryable;
      return outcome;
    }
    const HttpResponse& response = std::get<HttpResponse>(performed);
    long status = response.status;
    // A 305 names a proxy to use, not a new place for the file, so it is not followed. Like a
    // redirection without a location, it falls through to fromStatus and ends as a download error.
    if (status >= 300 && status < 400 && status != 305 && response.location) {
      const std::string& target = *response.location;
      if (std::optional<ArtifactError> refused = refusedRedirection(settings, url, current, target, ++redirects)) {
        RemoteOutcome outcome;
        outcome.error = std::move(refused);
        return outcome;
      }
      // Credentials that do not pass on redirect are chosen afresh at every hop, and the new ones
      // are held back until the target refuses, even if they are not marked optional.
      if (!(credentials && credentials->passOnRedirect)) {
        credentials = matchingCredentials(settings.credentials, target);
        sendCredentials = false;
      }
      current = target;
      continue;
    }
    // A 407 comes from the proxy, which the repository's credentials would not satisfy. Requiring
    // that they were not sent yet keeps the loop finite: a second refusal by the same URL falls
    // through to fromStatus.
    if (status >= 400 && status < 500 && status != 407 && credentials && !sendCredentials) {
      auto realm = response.realm();
      // The realm rules credentials out only when both sides name one and the names differ.
      if (!credentials->realm || !realm || *credentials->realm == *realm) {
        sendCredentials = true;
        continue;
      }
    }
    // Error messages name the URL first asked for, even when the status came from a redirect
    // target.
    return fromStatus(response, url);
  }
}

}  // namespace resolver
