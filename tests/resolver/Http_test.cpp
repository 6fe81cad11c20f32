#include "resolver/Http.hpp"

#include <gtest/gtest.h>

#include "support/TestHttpServer.hpp"

namespace resolver {
namespace {

TEST(HttpResponse, TheRealmOfABasicChallenge) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Basic realm=\"Test Realm\"", "Test Realm"},
      {"basic \t realm=\"r\", charset=\"UTF-8\"", "r"},
      {"Bearer x, Basic realm=\"second\"", "second"},
      {"Digest realm=\"d\"", std::nullopt},
      {"Basicrealm=\"x\"", std::nullopt},
      {"Basic realm=\"open", std::nullopt},
      {"Basic realm=x, Basic realm=\"y\"", "y"},
      {"Basic" + std::string(200000, ' ') + "realm=\"far\"", "far"},
      {std::string(200000, 'b') + "asic realm=\"\"", ""},
  };
  for (const auto& [challenge, realm] : cases) {
    HttpResponse response;
    response.headers["www-authenticate"] = challenge;
    EXPECT_EQ(response.realm(), realm) << challenge.substr(0, 60);
  }
  EXPECT_EQ(HttpResponse{}.realm(), std::nullopt);
}

// A host that never answers the connection is not worth another attempt (it
// would hold the file for as long again); a connection it resets is.
TEST(HttpPerform, AConnectionTimeOutIsNotWorthAnotherAttempt) {
  zelk::test::SilentServer silent;
  zelk::test::ClosingServer closing;
  struct Case {
    std::string url, message;
    bool retryable;
  } cases[] = {
      {silent.url() + "/a.jar", "no connection within 1 s", false},
      {closing.url() + "/a.jar", "", true},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.connectTimeout = std::chrono::seconds(1);
    auto performed = httpPerform(
        request, [](const char*, size_t) { return true; }, [](int64_t, int64_t) {});
    ASSERT_TRUE(std::holds_alternative<TransferFailure>(performed)) << c.url;
    const TransferFailure& failure = std::get<TransferFailure>(performed);
    if (!c.message.empty()) {
      EXPECT_EQ(failure.message, c.message);
    }
    EXPECT_EQ(failure.retryable, c.retryable) << c.url << ": " << failure.message;
  }
}

}  // namespace
}  // namespace resolver
