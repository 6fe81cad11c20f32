#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "resolver/Credentials.hpp"

namespace resolver {

struct HttpResponse;
// Told of a successful response (its status and headers) before the first
// byte of its body; false aborts.
using ResponseSink = std::function<bool(const HttpResponse& response)>;

struct HttpRequest {
  std::string url;
  bool head = false;
  std::optional<Authentication> authentication;  // sent as Basic credentials
  // A transfer that receives nothing for this long fails (without a retry).
  std::chrono::seconds stallTimeout{60};
  // A connection must be made within this long; a time-out is not retried.
  std::chrono::seconds connectTimeout{30};
  // Asks for the bytes from here on ("Range: bytes=N-"); the server may
  // still answer with the whole file.
  std::optional<int64_t> rangeFrom;
  ResponseSink onResponse;
};

struct HttpResponse {
  long status = 0;
  std::map<std::string, std::string> headers;  // of the last response, names lower-cased
  std::optional<std::string> location;         // an absolute redirect target
  std::optional<std::time_t> lastModified;
  std::optional<int64_t> contentLength;  // none for an encoded body: the length it gives is not the file's

  // Whether the body came encoded (Content-Encoding: gzip, say) and was decoded.
  bool encoded() const;

  std::optional<std::string> header(const std::string& lowerName) const;
  // The realm of a Basic challenge, when the server named one.
  std::optional<std::string> realm() const;
};

// A transfer that failed below HTTP (connection refused or reset, a body cut
// short, TLS, a proxy that cannot be reached): mostly worth another attempt,
// but not after a timeout, so that a silent server holds a file only once.
struct TransferFailure {
  std::string message;
  bool retryable = true;
};

// Receives the body of a successful response as it arrives; false aborts.
using BodySink = std::function<bool(const char* data, size_t size)>;
// Told the bytes received so far and the expected total (0 when unknown).
using ProgressSink = std::function<void(int64_t received, int64_t total)>;

// One HTTP request through libcurl, without following redirects, through the
// proxy that proxyFor gives, connecting within its connectTimeout. Only a
// 2xx body reaches `body`; one sent encoded is decoded, and fails once it
// decodes to more than 100 times what came (a real file: some ten times).
// Returns the response, or the failure of the transfer (naming the proxy
// when it could not be reached).
std::variant<HttpResponse, TransferFailure> httpPerform(const HttpRequest& request, const BodySink& body,
                                                        const ProgressSink& progress);

}  // namespace resolver
