// End-to-end runs of the zelk executable that resolve the engine through the
// proxy of the resolver's shared configuration file.
#include <gmock/gmock.h>

#include "support/TestHttpServer.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Workspace;
using testing::ZelkRun;

// A forward proxy on loopback that serves the test repository under
// http://127.0.0.1:9/repo (where nothing listens) once it gets the right
// Proxy-Authorization.
class SharedConfigProxyTest : public ::testing::Test {
 protected:
  // The handler answers every request in two stages: first the credentials, then the file. It has
  // to be in place before a test starts the launcher, which is why the constructor installs it.
  SharedConfigProxyTest() {
    proxy.catchAll([](const httplib::Request& req, httplib::Response& res) {
      // The whole header value is compared, so a missing header is refused like a wrong password.
      // The 407 answer names the Basic scheme, which tells a client how to authenticate.
      if (req.get_header_value("Proxy-Authorization") != "Basic cHJveHk6cHIweHktczNjcmV0") {  // proxy:pr0xy-s3cret
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
        return;
      }
      const std::string prefix = "http://127.0.0.1:9/repo/";
      std::ifstream in(std::string(ZELK_TEST_REPOSITORY) + "/" + req.path.substr(prefix.size()), std::ios::binary);
      if (req.path.rfind(prefix, 0) != 0 || !in) {
        res.status = 404;
        return;
      }
      std::stringstream content;
      content << in.rdbuf();
      res.set_content(content.str(), "application/octet-stream");
    });
  }

  // Only the password differs between the tests. The port is the one the proxy really listens on,
  // and the cache is a folder of this workspace, so files cached by another run cannot spare the
  // launcher its requests.
  std::map<std::string, std::string> environment(const std::string& password) const {
    std::string config = R"({"httpProxy": {"address": "http://127.0.0.1:)" + std::to_string(proxy.port()) +
                         R"(", "user": "proxy", "password": ")" + password + R"("}})";
    return {{"SCALA_CLI_CONFIG", ws.file("config.json", config).string()},
            {"COURSIER_REPOSITORIES", "http://127.0.0.1:9/repo"},
            {"COURSIER_CACHE", (ws / "coursier-cache").string()},
            {"COURSIER_PROGRESS", "false"}};
  }

  Workspace ws;
  zelk::test::TestHttpServer proxy;
};

TEST_F(SharedConfigProxyTest, TheEngineIsResolvedThroughTheConfiguredProxy) {
  ZelkRun run = ws.run({"--no-daemon", "cmdline", "prop:http.proxyHost"}, environment("pr0xy-s3cret"));
  ASSERT_EQ(run.code, 0) << run.err;
  // At least one request has to reach the proxy, or the engine came from somewhere else.
  EXPECT_GT(proxy.totalHits(), 0);
  EXPECT_THAT(run.printed("prop"), Contains("http.proxyHost=127.0.0.1"));
  // Other processes can read a command line, so the password must be in none of its elements, nor
  // in the launcher's own messages.
  for (const std::string& element : run.printed("cmdline")) EXPECT_THAT(element, Not(HasSubstr("pr0xy-s3cret")));
  EXPECT_THAT(run.err, Not(HasSubstr("pr0xy-s3cret")));
}

TEST_F(SharedConfigProxyTest, AProxyThatRefusesTheCredentialsFailsWithoutShowingThem) {
  // With the wrong password each request ends in the 407 answer, so the engine is never fetched.
  ZelkRun run = ws.run({"--no-daemon"}, environment("wr0ng-s3cret"));
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("proxy authentication required: http://127.0.0.1:9/repo/"));
  EXPECT_THAT(run.err, Not(HasSubstr("wr0ng-s3cret")));
  // The failure is also written to the log, a second place where the password could show.
  std::ifstream log(ws / "out/zelk-launcher/log");
  std::stringstream logText;
  logText << log.rdbuf();
  EXPECT_THAT(logText.str(), Not(HasSubstr("wr0ng-s3cret")));
}

}  // namespace
}  // namespace zelk::launcher
