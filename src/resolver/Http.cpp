#include "resolver/Http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <variant>

#include "base/lang/Once.hpp"
#include "base/toolbox/Text.hpp"
#include "resolver/HttpProxy.hpp"
#include "resolver/Url.hpp"

namespace resolver {

namespace {

// libcurl wants its global set-up done before handles are used, and requests may start on several
// threads at once.
void initialiseOnce() {
  static zelk::lang::Once once;
  once.run([] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl;
  const BodySink* body;
  const ProgressSink* progress;
  const ResponseSink* onResponse;
  HttpResponse response;
  bool aborted = false;
  bool bodyStarted = false;
  bool connected = false;  // to the server or the proxy
  // Silence: how long it may last, when the last byte or header came, whether it lasted too long.
  std::chrono::steady_clock::duration stallTimeout{};
  std::chrono::steady_clock::time_point lastActivity{};
  curl_off_t lastReceived = 0;
  bool stalled = false;
  // A body that came encoded, and what it has decoded to so far.
  bool encoded = false;
  int64_t decoded = 0;
  bool inflated = false;  // past kMaxInflation

  void heard() { lastActivity = std::chrono::steady_clock::now(); }

  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->heard();
  std::string line(data, size * count);
  // Without this, headers of an interim response would mix with those of the final one.
  if (line.rfind("HTTP/", 0) == 0) t->response.headers.clear();  // a new response (after 100 Continue, say)
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = zelk::toolbox::asciiLower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t\r\n");
    // Stored under the lower-cased name without surrounding blanks: "X-A:  b \r\n" is kept as
    // "x-a" with "b". A repeated name keeps its last value.
    t->response.headers[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return size * count;
}

// Real files compress some ten times at most; a crafted body can decode to
// a thousand times its size. Past this ratio (plus a little, as the sizes
// move in steps) the transfer is stopped.
constexpr int64_t kMaxInflation = 100;
constexpr int64_t kInflationSlack = int64_t{1} << 20;

// Whether the decoded body has grown past its bound, counting `size` more.
bool inflatesTooMuch(Transfer& t, size_t size) {
  if (!t.encoded) return false;
  t.decoded += static_cast<int64_t>(size);
  curl_off_t received = 0;  // before decoding
  curl_easy_getinfo(t.curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  t.inflated = t.decoded > kMaxInflation * static_cast<int64_t>(received) + kInflationSlack;
  return t.inflated;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  long status = t->status();
  if (status < 200 || status >= 300) return size * count;  // an error page or a redirect: dropped
  if (!t->bodyStarted) {
    t->bodyStarted = true;
    t->response.status = status;
    t->encoded = t->response.encoded();
    if (*t->onResponse && !(*t->onResponse)(t->response)) {
      t->aborted = true;
      return 0;
    }
  }
  if (inflatesTooMuch(*t, size * count) || !(*t->body)(data, size * count)) {
    t->aborted = true;
    return 0;
  }
  return size * count;
}

// libcurl calls this once the connection stands and before the request is sent. Silence is
// measured from here on; the time before it falls under the connection timeout.
int onConnected(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  t->connected = true;
  t->heard();
  return CURL_PREREQFUNC_OK;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A changed byte count is a sign of life. If the count stays at 4096, say, and no header arrives
  // for longer than stallTimeout, the transfer is ended.
  if (now != t->lastReceived) {
    t->lastReceived = now;
    t->heard();
  } else if (t->connected && std::chrono::steady_clock::now() - t->lastActivity > t->stallTimeout) {
    t->stalled = true;
    return 1;  // ends the transfer
  }
  if (*t->progress && now > 0) (*t->progress)(now, total);
  return 0;
}

// What the transfer's information adds to the response: status, redirect target, dates, length.
void readOutcome(Transfer& t) {
  CURL* curl = t.curl;
  t.response.status = t.status();
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    t.response.location = std::string(location);
  curl_off_t filetime = -1;
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime >= 0)
    t.response.lastModified = static_cast<std::time_t>(filetime);
  curl_off_t length = -1;
  if (!t.response.encoded() && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0)
    t.response.contentLength = static_cast<int64_t>(length);
}

// Through the proxy when there is one; never through another that libcurl
// would find in the environment, so that messages name the right one.
void applyProxy(CURL* curl, const std::optional<HttpProxy>& proxy) {
  // Both options are set with or without a proxy, because libcurl consults the environment for
  // those left unset.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy ? proxy->url.c_str() : "");
  if (proxy && proxy->user) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy->user->c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy->password.value_or("").c_str());
  }
}

void listenTo(Transfer& t) {
  curl_easy_setopt(t.curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(t.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_PREREQFUNCTION, onConnected);
  curl_easy_setopt(t.curl, CURLOPT_PREREQDATA, &t);
  // libcurl leaves out the progress callback by default, and the stall check lives in it.
  curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
}

// Why the transfer failed, in words for the user: a stall or a connection
// timeout (neither worth another attempt), a proxy that cannot be reached.
TransferFailure failure(const Transfer& t, CURLcode code, const char* detail, const std::optional<HttpProxy>& proxy,
                        const HttpRequest& request) {
  std::string message = detail[0] ? detail : curl_easy_strerror(code);
  if (t.stalled) return {"no data received for " + std::to_string(request.stallTimeout.count()) + " s", false};
  bool timedOut = code == CURLE_OPERATION_TIMEDOUT;
  if (timedOut) message = "no connection within " + std::to_string(request.connectTimeout.count()) + " s";
  bool unreachable = timedOut || code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY;
  if (proxy && unreachable) message = "cannot reach the proxy " + proxy->address + " (" + message + ")";
  return {message, !timedOut};
}

}  // namespace

// The name must be given in lower case, as onHeader stores it.
std::optional<std::string> HttpResponse::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

bool HttpResponse::encoded() const {
  std::optional<std::string> encoding = header("content-encoding");
  return encoding && !encoding->empty() && zelk::toolbox::asciiLower(*encoding) != "identity";
}

std::optional<std::string> HttpResponse::realm() const {
  auto challenge = header("www-authenticate");
  if (!challenge) return std::nullopt;
  // The first "Basic realm="..."" (or "basic") with one or more blanks between.
  const std::string& text = *challenge;
  // Searching for "asic" and then looking one character back accepts either case of the "B". For
  // `Basic realm="Repo"` the match is at 1, "realm" at 6 and the closing quote at 17, so the 4
  // characters from 13 are returned. A candidate without blanks or a closing quote is passed over
  // for the next.
  for (size_t at = text.find("asic"); at != std::string::npos; at = text.find("asic", at + 1)) {
    if (at == 0 || (text[at - 1] != 'B' && text[at - 1] != 'b')) continue;
    size_t blanks = at + 4;
    size_t realm = text.find_first_not_of(" \t\n\v\f\r", blanks);
    if (realm == blanks || realm == std::string::npos || text.compare(realm, 7, "realm=\"") != 0) continue;
    size_t close = text.find('"', realm + 7);
    if (close != std::string::npos) return text.substr(realm + 7, close - realm - 7);
  }
  return std::nullopt;
}

std::variant<HttpResponse, TransferFailure> httpPerform(const HttpRequest& request, const BodySink& body,
                                                        const ProgressSink& progress) {
  initialiseOnce();
  auto url = splitUrl(request.url);
  if (!url) return TransferFailure{"malformed URL " + request.url};
  CURL* curl = curl_easy_init();
  if (!curl) return TransferFailure{"cannot start a transfer"};
  Transfer t{curl, &body, &progress, &request.onResponse, {}};
  // A stalled transfer is a failure, not a hang (checked about once a second).
  t.stallTimeout = request.stallTimeout;
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zelk-resolver/1");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  // A body that the server compressed on its own (Content-Encoding: gzip) is
  // taken as the file it stands for; the request asks for no encoding.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  listenTo(t);
  if (request.head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  std::string range = request.rangeFrom ? std::to_string(*request.rangeFrom) + "-" : "";
  if (request.rangeFrom) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  if (request.authentication) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.authentication->user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.authentication->password.value_or("").c_str());
  }
  std::optional<HttpProxy> proxy = proxyFor(*url, platform::environment());
  applyProxy(curl, proxy);

  CURLcode code = curl_easy_perform(curl);
  std::optional<TransferFailure> failed;
  if (code != CURLE_OK && !(t.aborted && code == CURLE_WRITE_ERROR))
    failed = failure(t, code, error, proxy, request);
  else if (t.inflated)
    failed =
        TransferFailure{"the body, sent with Content-Encoding: " + t.response.header("content-encoding").value_or("") +
                            ", decodes to more than " + std::to_string(kMaxInflation) + " times its size",
                        false};
  else if (t.aborted)
    failed = TransferFailure{"the transfer was stopped"};
  else
    readOutcome(t);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  if (failed) return *failed;
  return t.response;
}

}  // namespace resolver
