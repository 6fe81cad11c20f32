#include "resolver/Progress.hpp"

#include <gmock/gmock.h>

#include <sstream>

#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using testing::FileCacheTest;
using ::testing::HasSubstr;

TEST(Progress, FormatsSizesAndStatusLines) {
  EXPECT_EQ(formatBytes(123), "123B");
  EXPECT_EQ(formatBytes(2048), "2.0 KiB");
  EXPECT_EQ(formatBytes(int64_t{5} << 30), "5.0 GiB");
  EXPECT_EQ(formatStatus(42, 100, 0), " 42.0% [####      ] 42B");
  EXPECT_EQ(formatStatus(2516582, 2516582, 1153434), "100.0% [##########] 2.4 MiB (1.1 MiB / s)");
  EXPECT_EQ(formatStatus(2048, 0, 0), "       [          ] 2.0 KiB");
}

TEST(Progress, ALoggerLeftRunningFinishesItsDisplayWhenDestroyed) {
  // A caller that unwinds past its stop() still gets the last lines, and the
  // display thread is stopped before the logger's state goes away.
  std::ostringstream terminal, plain;
  {
    std::unique_ptr<ProgressLogger> t = terminalLogger(terminal, 200);
    std::unique_ptr<ProgressLogger> p = plainLogger(plain);
    for (ProgressLogger* logger : {t.get(), p.get()}) {
      logger->downloading("https://repo.test/a.jar");
      logger->downloaded("https://repo.test/a.jar", true);
    }
  }
  EXPECT_THAT(terminal.str(), HasSubstr("\033[2Khttps://repo.test/a.jar\n"));
  EXPECT_THAT(plain.str(), HasSubstr("Downloaded https://repo.test/a.jar\n"));
}

// A download that another process does is marked: "(watching)" lines, a bar of dots.
TEST(Progress, AWatchedDownloadIsMarked) {
  std::ostringstream terminal, plain;
  {
    std::unique_ptr<ProgressLogger> t = terminalLogger(terminal, 200);
    std::unique_ptr<ProgressLogger> p = plainLogger(plain);
    for (ProgressLogger* logger : {t.get(), p.get()}) {
      logger->watching("https://repo.test/a.jar");
      logger->progress("https://repo.test/a.jar", 50, 100);
      logger->stop();
    }
  }
  EXPECT_THAT(terminal.str(), HasSubstr(" 50.0% [.....     ] 50B"));
  EXPECT_THAT(plain.str(), HasSubstr("(watching) Downloading https://repo.test/a.jar\n"));
  EXPECT_EQ(formatStatus(42, 100, 0, '.'), " 42.0% [....      ] 42B");
}

TEST_F(FileCacheTest, PlainProgressLinesAndNothingWhenEverythingIsCached) {
  std::string a = publish("pl/a.jar", "a"), b = publish("pl/b.jar", "b");
  std::ostringstream out;
  std::shared_ptr<ProgressLogger> logger = plainLogger(out);
  FileCache c(settings, logger);
  c.files({remote(a), remote(b)});
  logger->stop();
  std::string text = out.str();
  for (const auto& url : {a, b, a + ".sha1", b + ".sha1"}) {
    EXPECT_THAT(text, HasSubstr("Downloading " + url + "\n"));
    EXPECT_THAT(text, HasSubstr("Downloaded " + url + "\n"));
  }
  std::ostringstream again;
  std::shared_ptr<ProgressLogger> quiet = plainLogger(again);
  FileCache warm(settings, quiet);
  warm.files({remote(a), remote(b)});
  quiet->stop();
  EXPECT_EQ(again.str(), "");

  std::ostringstream checking;
  std::shared_ptr<ProgressLogger> checks = plainLogger(checking);
  settings.ttl = std::chrono::seconds(0);
  FileCache expired(settings, checks);
  expired.file(remote(a, true));
  EXPECT_THAT(checking.str(), HasSubstr("Checking " + a + "\nChecked " + a + "\n"));

  std::ostringstream failing;
  std::shared_ptr<ProgressLogger> failures = plainLogger(failing);
  FileCache missing(settings, failures);
  missing.file(remote(server.url() + "/pl/none.jar"));
  EXPECT_THAT(failing.str(), HasSubstr("Failed to download " + server.url() + "/pl/none.jar\n"));
}

TEST_F(FileCacheTest, AMissingChecksumIsReportedOncePerRepositoryAndNotAsAFailure) {
  server.serveDirectory(tmp / "repo", false);
  std::string one = server.url() + "/one", two = server.url() + "/two";
  auto fromRepository = [&](const std::string& root, const std::string& path) {
    publish(root.substr(server.url().size() + 1) + "/" + path, path);
    return Artifact{root + "/" + path, false, std::nullopt, true, false, root};
  };
  std::vector<Artifact> artifacts = {fromRepository(one, "a/1/a-1.jar"), fromRepository(one, "b/1/b-1.jar"),
                                     fromRepository(one, "c/1/c-1.pom"), fromRepository(two, "d/1/d-1.jar")};
  std::ostringstream plain, terminal;
  for (std::ostringstream* out : {&plain, &terminal}) {
    std::filesystem::remove_all(settings.location);
    std::shared_ptr<ProgressLogger> logger = out == &plain ? plainLogger(*out) : terminalLogger(*out, 80);
    FileCache c(settings, logger);
    for (const FileResult& r : c.files(artifacts)) ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r));
    logger->stop();
  }
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const std::string& text : {plain.str(), terminal.str()}) {
    EXPECT_EQ(count(text, "No checksum files in " + one + " ("), 1u) << text;
    EXPECT_EQ(count(text, "No checksum files in " + two + " (" + two + "/d/1/d-1.jar.sha1 is missing)"), 1u) << text;
    EXPECT_EQ(count(text, "Failed"), 0u) << text;
  }
  EXPECT_THAT(plain.str(), HasSubstr("): its files are used unverified\n"));
}

TEST_F(FileCacheTest, TerminalProgressRedrawsInPlace) {
  std::string big(3 << 20, 'z');
  std::string url = publish("tl/big.jar", big);
  server.route("/tl/big.jar", [&](const httplib::Request&, httplib::Response& res) {
    // A slow body, so that at least one redraw happens mid-way.
    res.set_content_provider(big.size(), "application/octet-stream",
                             [&big](size_t offset, size_t, httplib::DataSink& sink) {
                               size_t n = std::min<size_t>(256 << 10, big.size() - offset);
                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                               sink.write(big.data() + offset, n);
                               return true;
                             });
  });
  std::ostringstream out;
  std::shared_ptr<ProgressLogger> logger = terminalLogger(out, 200);
  FileCache c(settings, logger);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(c.file(remote(url))));
  logger->stop();
  std::string text = out.str();
  EXPECT_THAT(text, HasSubstr("\033[2K" + url + "\n"));
  EXPECT_THAT(text, HasSubstr("100.0% [##########] 3.0 MiB"));
  EXPECT_THAT(text, HasSubstr("\033[2A"));  // back over the two lines of the bar
}

}  // namespace
}  // namespace resolver
