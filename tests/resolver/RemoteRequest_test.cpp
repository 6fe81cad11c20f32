#include "resolver/RemoteRequest.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace resolver
