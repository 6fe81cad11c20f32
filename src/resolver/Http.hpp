#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "resolver/Credentials.hpp"

namespace resolver {

struct HttpRequest {
  std::string url;
  bool head = false;
  std::optional<Authentication> authentication;  // sent as Basic credentials
};

struct HttpResponse {
  long status = 0;
  std::map<std::string, std::string> headers;  // of the last response, names lower-cased
  std::optional<std::string> location;          // an absolute redirect target
  std::optional<std::time_t> lastModified;
  std::optional<int64_t> contentLength;

  std::optional<std::string> header(const std::string& lowerName) const;
  // The realm of a Basic challenge, when the server named one.
  std::optional<std::string> realm() const;
};

// A transfer that failed below HTTP (connection refused or reset, a body cut
// short, TLS): worth another attempt.
struct TransferFailure {
  std::string message;
};

// Receives the body of a successful response as it arrives; false aborts.
using BodySink = std::function<bool(const char* data, size_t size)>;
// Told the bytes received so far and the expected total (0 when unknown).
using ProgressSink = std::function<void(int64_t received, int64_t total)>;

// One HTTP request through libcurl, without following redirects. Proxies come
// from the proxy set-up's system properties (http.proxyHost and the like)
// when set, else from http_proxy, https_proxy and no_proxy. Only a 2xx body
// reaches `body`. Returns the response, or the failure of the transfer.
std::variant<HttpResponse, TransferFailure> httpPerform(const HttpRequest& request, const BodySink& body,
                                                        const ProgressSink& progress);

}  // namespace resolver
