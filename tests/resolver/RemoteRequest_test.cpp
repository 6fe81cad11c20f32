#include "resolver/RemoteRequest.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using namespace std::chrono;
using testing::FileCacheTest;

TEST(RemoteRequest, ReadsRetryAfter) {
  EXPECT_EQ(parseRetryAfter("3"), milliseconds(3000));
  EXPECT_EQ(parseRetryAfter("Wed, 21 Oct 2015 07:28:00 GMT"), milliseconds(0));  // already past
  auto later = parseRetryAfter("Fri, 01 Jan 2100 00:00:00 GMT");
  ASSERT_TRUE(later);
  EXPECT_GT(*later, hours(24));
  EXPECT_EQ(parseRetryAfter("soon"), std::nullopt);
  // Waits too long to count in milliseconds are cut before they are converted.
  for (const std::string& huge : {std::string("9223372036854775"), std::string("9223372036854775807"),
                                  std::string(100000, '9'), std::string("Fri, 31 Dec 9999 23:59:59 GMT")})
    EXPECT_EQ(parseRetryAfter(huge), kLongestRetryAfter) << huge.substr(0, 30);
  EXPECT_EQ(parseRetryAfter("31622399"), seconds(31622399));
}

TEST_F(FileCacheTest, TooManyRequestsWaitsAsToldThenRetries) {
  std::string url = publish("busy/a.jar", "eventually");
  int calls = 0;
  server.route("/busy/a.jar", [&](const httplib::Request&, httplib::Response& res) {
    if (++calls == 1) {
      res.status = 429;
      res.set_header("Retry-After", "0");
      return;
    }
    res.set_content("eventually", "application/octet-stream");
  });
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(calls, 2);
}

// A server that asks for a long wait gets at most the wait of the setting:
// here 20 ms against the 20 s it asks for, a difference no loaded machine blurs.
TEST_F(FileCacheTest, RetryAfterIsCutToTheSetting) {
  std::string url = publish("slow/a.jar", "later");
  std::vector<steady_clock::time_point> calls;
  std::mutex mutex;
  server.route("/slow/a.jar", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex);
    calls.push_back(steady_clock::now());
    if (calls.size() == 1) {
      res.status = 503;
      res.set_header("Retry-After", "20");
      return;
    }
    res.set_content("later", "application/octet-stream");
  });
  settings.maxRetryAfter = milliseconds(20);
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_LT(calls[1] - calls[0], seconds(10));
}

// A redirection to another host name (the same loopback address under the
// name "localhost") leaves the repository's credentials behind, unless they
// pass on redirect; the other host gets its own, once it asks.
TEST(RemoteRequest, CredentialsStayWithTheirHostAcrossARedirection) {
  const std::string alice = "Basic YWxpY2U6cHc=", bob = "Basic Ym9iOnNlY3JldA==";  // "alice:pw", "bob:secret"
  zelk::test::TestHttpServer repository, other;
  std::vector<std::string> received;  // the Authorization of each request that reached `other`
  std::mutex mutex;
  std::string target = "http://localhost:" + std::to_string(other.port()) + "/a.jar";
  repository.route("/a.jar", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
  other.route("/a.jar", [&](const httplib::Request& req, httplib::Response& res) {
    std::string sent = req.get_header_value("Authorization");
    {
      std::lock_guard lock(mutex);
      received.push_back(sent);
    }
    if (sent.empty()) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"other\"");
      return;
    }
    res.set_content("jar", "application/octet-stream");
  });
  DirectCredentials bobs;
  bobs.host = "localhost";
  bobs.authentication = {"bob", std::string("secret"), std::nullopt, true, false};
  struct Case {
    const char* what;
    bool passOnRedirect;
    std::vector<DirectCredentials> known;
    std::vector<std::string> received;
  } cases[] = {
      {"dropped", false, {}, {""}},
      {"replaced by the other host's", false, {bobs}, {"", bob}},
      {"passed on", true, {bobs}, {alice}},
  };
  for (const Case& c : cases) {
    received.clear();
    CacheSettings settings;
    settings.credentials = c.known;
    Authentication own{"alice", std::string("pw"), std::nullopt, false, false, c.passOnRedirect};
    RemoteOutcome outcome = remoteRequest(
        settings, repository.url() + "/a.jar", own, false, [](const char*, size_t) { return true; },
        [](int64_t, int64_t) {});
    EXPECT_EQ(received, c.received) << c.what;
    EXPECT_EQ(outcome.response.has_value(), c.received.back() != "") << c.what;
  }
}

}  // namespace
}  // namespace resolver
