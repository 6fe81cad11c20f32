#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

#include "platform/SystemProperties.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using platform::SystemProperties;
using testing::FileCacheTest;
using ::testing::HasSubstr;

// Runs `script` (Python, given the cached file's path) as another process
// holding the file's lock; returns once it says "locked", null if it did not.
FILE* startHolder(const std::string& script, const std::filesystem::path& local) {
  std::filesystem::path file = local.parent_path() / "holder.py";
  std::ofstream(file) << script;
  std::string command = "/usr/bin/python3 " + file.string() + " '" + local.string() + "'";
  FILE* holder = popen(command.c_str(), "r");
  char line[32] = {0};
  if (holder && (!fgets(line, sizeof line, holder) || std::string(line) != "locked\n")) {
    pclose(holder);
    return nullptr;
  }
  return holder;
}

// Another process holds the file's lock (a POSIX record lock, as the JVM
// resolver takes it), finishes the download itself and goes away: the cache
// waits for it and uses its file instead of downloading again.
TEST_F(FileCacheTest, WaitsForAnotherProcessHoldingTheFileLock) {
  std::string url = publish("lock/a.jar", "from the server");
  std::filesystem::path local = localFile(settings.location, url);
  std::filesystem::create_directories(local.parent_path());
  std::string script =
      "import fcntl, os, sys, time\n"
      "lock = open(sys.argv[1] + '.lock', 'a+')\n"
      "fcntl.lockf(lock, fcntl.LOCK_EX)\n"
      "print('locked', flush=True)\n"
      "time.sleep(0.3)\n"
      "open(sys.argv[1], 'w').write('from the other process')\n"
      "os.unlink(sys.argv[1] + '.lock')\n"
      "lock.close()\n";
  FILE* holder = startHolder(script, local);
  ASSERT_NE(holder, nullptr);

  auto c = cache();
  FileResult r = c.file(remote(url));
  EXPECT_EQ(pclose(holder), 0);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), "from the other process");
  EXPECT_EQ(server.totalHits(), 0);
}

// While it waits, the cache shows the other process's download as far as
// its part file has come.
TEST_F(FileCacheTest, AWaiterShowsTheOtherDownloadFromItsPartFile) {
  std::string url = publish("watch/a.jar", "0123456789");
  std::filesystem::path local = localFile(settings.location, url);
  std::filesystem::create_directories(local.parent_path());
  std::string script =
      "import fcntl, os, sys, time\n"
      "d, n = os.path.split(sys.argv[1])\n"
      "part, length = os.path.join(d, '.' + n + '.part'), os.path.join(d, '.' + n + '.part.length')\n"
      "lock = open(sys.argv[1] + '.lock', 'a+')\n"
      "fcntl.lockf(lock, fcntl.LOCK_EX)\n"
      "open(length, 'wb').write((10).to_bytes(8, 'big'))\n"
      "open(part, 'w').write('01234')\n"
      "print('locked', flush=True)\n"
      "time.sleep(0.4)\n"
      "open(part, 'a').write('56789')\n"
      "os.unlink(length)\n"
      "os.rename(part, sys.argv[1])\n"
      "os.unlink(sys.argv[1] + '.lock')\n"
      "lock.close()\n";
  FILE* holder = startHolder(script, local);
  ASSERT_NE(holder, nullptr);

  auto logger = std::make_shared<testing::RecordingLogger>();
  FileResult r = FileCache(settings, logger).file(remote(url));
  EXPECT_EQ(pclose(holder), 0);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  std::vector<std::string> calls = logger->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "watching " + url);
  EXPECT_THAT(calls, ::testing::Contains("progress " + url + " 5 10"));
  EXPECT_EQ(calls.back(), "downloaded " + url + " ok");
  EXPECT_EQ(server.totalHits(), 0);
}

// A proxy on loopback that answers requests itself once it gets the right
// Proxy-Authorization ("proxy:secret").
class ProxyTest : public FileCacheTest {
 protected:
  ProxyTest() {
    proxy.catchAll([this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Proxy-Authorization") != "Basic cHJveHk6c2VjcmV0") {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
        return;
      }
      if (req.path.size() > 5 && req.path.compare(req.path.size() - 5, 5, ".sha1") == 0) {
        res.status = 404;
        return;
      }
      res.set_content("via proxy " + req.path, "application/octet-stream");
    });
  }
  ~ProxyTest() override {
    for (const char* key : {"http.proxyHost", "http.proxyPort", "http.proxyUser", "http.proxyPassword"})
      SystemProperties::remove(key);
    unsetenv("http_proxy");
  }

  zelk::test::TestHttpServer proxy;
};

TEST_F(ProxyTest, AProxyNeedingCredentialsRefusesClearlyAndServesWithThem) {
  // An address the proxy answers for; nothing listens there.
  std::string url = "http://127.0.0.1:9/p/a.jar";
  SystemProperties::set("http.proxyHost", "127.0.0.1");
  SystemProperties::set("http.proxyPort", std::to_string(proxy.port()));
  auto c = cache();
  FileResult refused = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(refused));
  EXPECT_EQ(error(refused).message, "proxy authentication required: " + url);
  EXPECT_FALSE(std::filesystem::exists(localFile(settings.location, url)));

  SystemProperties::set("http.proxyUser", "proxy");
  SystemProperties::set("http.proxyPassword", "secret");
  FileResult served = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(served)) << error(served).message;
  EXPECT_EQ(read(path(served)), "via proxy " + url);
}

TEST_F(ProxyTest, HostsThatTheExclusionsNameBypassTheProxy) {
  std::string direct = publish("n/a.jar", "direct");
  SystemProperties::set("http.proxyHost", "127.0.0.1");
  SystemProperties::set("http.proxyPort", std::to_string(proxy.port()));
  SystemProperties::set("http.proxyUser", "proxy");
  SystemProperties::set("http.proxyPassword", "secret");
  auto fetched = [this](const std::string& url) {
    FileResult r = cache().file(remote(url));
    return std::holds_alternative<std::filesystem::path>(r) ? read(path(r)) : error(r).message;
  };
  SystemProperties::set("http.nonProxyHosts", "*.internal|127.*.1");
  EXPECT_EQ(fetched(direct), "direct");
  // A long pattern with many wildcards that does not match.
  std::string pattern;
  for (int i = 0; i < 20000; ++i) pattern += "*7";
  SystemProperties::set("http.nonProxyHosts", pattern + "x");
  std::string proxied = server.url() + "/n/b.jar";
  EXPECT_EQ(fetched(proxied), "via proxy " + proxied);
  SystemProperties::remove("http.nonProxyHosts");
}

TEST_F(ProxyTest, TheEnvironmentsProxyApplies) {
  std::string url = "http://127.0.0.1:9/e/a.jar";
  setenv("http_proxy", ("http://proxy:secret@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  auto c = cache();
  FileResult served = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(served)) << error(served).message;
  EXPECT_EQ(read(path(served)), "via proxy " + url);
}

}  // namespace
}  // namespace resolver
