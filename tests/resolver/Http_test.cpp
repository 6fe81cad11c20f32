#include "resolver/Http.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace resolver
