#include "resolver/Http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "resolver/Url.hpp"
#include "zelk/lang/Once.hpp"
#include "zelk/lang/SystemProperties.hpp"

namespace resolver {

namespace {

using zelk::lang::SystemProperties;

void initialiseOnce() {
  static zelk::lang::Once once;
  once.run([] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Transfer {
  CURL* curl;
  const BodySink* body;
  const ProgressSink* progress;
  HttpResponse response;
  bool aborted = false;

  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) t->response.headers.clear();  // a new response (after 100 Continue, say)
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t\r\n");
    t->response.headers[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  long status = t->status();
  if (status < 200 || status >= 300) return size * count;  // an error page or a redirect: dropped
  if (!(*t->body)(data, size * count)) {
    t->aborted = true;
    return 0;
  }
  return size * count;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->progress && now > 0) (*t->progress)(now, total);
  return 0;
}

// Whether all of `text` matches `pattern`, where "*" stands for any run of characters.
bool matchesWildcards(std::string_view text, std::string_view pattern) {
  size_t t = 0, p = 0;
  std::optional<std::pair<size_t, size_t>> lastStar;  // where the last "*" was, and the text it met
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      lastStar = {++p, t};
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (lastStar) {
      p = lastStar->first;
      t = ++lastStar->second;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Whether `host` matches one of Java's "|"-separated nonProxyHosts patterns ("*" as wildcard).
bool excludedFromProxy(const std::string& host, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find('|', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = lower(patterns.substr(start, end - start));
    start = end + 1;
    if (pattern.empty()) continue;
    if (matchesWildcards(host, pattern)) return true;
  }
  return false;
}

// The proxy set-up's settings for this URL; none leaves curl to the environment.
void applyProxyProperties(CURL* curl, const UrlParts& url) {
  const std::string prefix = url.scheme == "https" ? "https." : "http.";
  auto host = SystemProperties::get(prefix + "proxyHost");
  if (!host || host->empty()) return;
  if (auto excluded = SystemProperties::get("http.nonProxyHosts"); excluded && excludedFromProxy(url.host, *excluded)) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    return;
  }
  std::string port = SystemProperties::get(prefix + "proxyPort", url.scheme == "https" ? "443" : "80");
  std::string proxy = "http://" + *host + ":" + port;
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  if (auto user = SystemProperties::get(prefix + "proxyUser")) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user->c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, SystemProperties::get(prefix + "proxyPassword", "").c_str());
  }
}

}  // namespace

std::optional<std::string> HttpResponse::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> HttpResponse::realm() const {
  auto challenge = header("www-authenticate");
  if (!challenge) return std::nullopt;
  // The first "Basic realm="..."" (or "basic") with one or more blanks between.
  const std::string& text = *challenge;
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
  Transfer t{curl, &body, &progress, {}};
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zelk-resolver/1");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer (under 1 byte/s for a minute) is a failure, not a hang.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request.head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (request.authentication) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.authentication->user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.authentication->password.value_or("").c_str());
  }
  applyProxyProperties(curl, *url);

  CURLcode code = curl_easy_perform(curl);
  t.response.status = t.status();
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    t.response.location = std::string(location);
  curl_off_t filetime = -1;
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime >= 0)
    t.response.lastModified = static_cast<std::time_t>(filetime);
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    t.response.contentLength = static_cast<int64_t>(length);
  curl_easy_cleanup(curl);

  if (code != CURLE_OK && !(t.aborted && code == CURLE_WRITE_ERROR)) {
    std::string message = error[0] ? error : curl_easy_strerror(code);
    return TransferFailure{message};
  }
  if (t.aborted) return TransferFailure{"the transfer was stopped"};
  return t.response;
}

}  // namespace resolver
