// Downloads that were cut short go on from where they stopped, and only when
// the server sends exactly the rest; the whole file is checked either way.
#include <gmock/gmock.h>

#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class ResumeTest : public testing::FileCacheTest {
 protected:
  fs::path part(const std::string& url) const { return hiddenSibling(localFile(settings.location, url), ".part"); }
  fs::path partLength(const std::string& url) const {
    return hiddenSibling(localFile(settings.location, url), ".part.length");
  }
  // What an interrupted download of `url` leaves: `bytes` of a file of `total`.
  void leavePart(const std::string& url, const std::string& bytes, uint64_t total) {
    fs::create_directories(part(url).parent_path());
    std::ofstream(part(url), std::ios::binary) << bytes;
    std::string length(8, '\0');
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>((total >> (56 - 8 * i)) & 0xff);
    std::ofstream(partLength(url), std::ios::binary) << length;
  }
  static std::string ok(int status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 206 ? " Partial Content" : " OK") + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
};

TEST_F(ResumeTest, ACutTransferIsKeptAndTheNextRunAsksForTheRest) {
  std::string whole;
  for (int i = 0; i < 20000; ++i) whole += std::to_string(i % 10);
  std::string url = publish("cut/a.jar", whole);
  std::atomic<bool> cut{true};
  std::vector<std::string> ranges;
  std::mutex mutex;
  server.route("/cut/a.jar", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      ranges.push_back(req.get_header_value("Range"));
    }
    bool cutNow = cut;
    res.set_content_provider(whole.size(), "application/octet-stream",
                             [&whole, cutNow](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (cutNow && offset >= whole.size() / 2) return false;  // drop the connection
                               sink.write(whole.data() + offset, cutNow ? whole.size() / 2 - offset : length);
                               return true;
                             });
  });
  settings.attempts = 1;
  FileResult failed = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(failed));
  EXPECT_FALSE(fs::exists(localFile(settings.location, url)));
  EXPECT_EQ(fs::file_size(part(url)), whole.size() / 2);
  EXPECT_EQ(read(partLength(url)), std::string("\0\0\0\0\0\0\x4e\x20", 8));  // 20000, as the server announced it

  cut = false;
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), whole);
  EXPECT_THAT(ranges, ElementsAre("", "bytes=10000-"));
  EXPECT_THAT(leftovers(path(r)),
              ElementsAre(".a.jar.checked", ".a.jar.sha1.checked", ".a.jar__sha1.computed", "a.jar", "a.jar.sha1"));
}

TEST_F(ResumeTest, AResumedFileThatFailsItsChecksumIsDownloadedWhole) {
  std::string url = publish("sum/a.jar", "0123456789");
  leavePart(url, "XXXX", 10);  // not the start of this file
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), "0123456789");
  EXPECT_EQ(server.hits("/sum/a.jar"), 2);  // the rest, then the whole
  EXPECT_FALSE(fs::exists(part(url)));
  EXPECT_FALSE(fs::exists(partLength(url)));
}

// Whatever else the server sends to a request for the rest, the file is
// taken whole: the full file (200) at once, a part from elsewhere on the
// next attempt, without a range.
TEST_F(ResumeTest, OnlyTheRestThatWasAskedForIsAppended) {
  struct Case {
    std::string what;
    std::vector<std::string> responses;
    size_t requests;
  };
  const std::string body = "0123456789";
  const std::vector<Case> cases = {
      {"the whole file", {ok(200, "", body)}, 1},
      {"another part", {ok(206, "Content-Range: bytes 0-9/10\r\n", body), ok(200, "", body)}, 2},
      {"a part of another length", {ok(206, "Content-Range: bytes 4-12/13\r\n", "456789abc"), ok(200, "", body)}, 2},
  };
  for (const Case& c : cases) {
    zelk::test::CannedServer canned(c.responses);
    std::string url = canned.url() + "/a.jar";
    leavePart(url, "0123", 10);
    Artifact artifact = remote(url);
    artifact.withChecksum = false;
    FileResult r = cache().file(artifact);
    ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << c.what << ": " << error(r).message;
    EXPECT_EQ(read(path(r)), body) << c.what;
    std::vector<std::string> requests = canned.requests();
    ASSERT_EQ(requests.size(), c.requests) << c.what;
    EXPECT_THAT(requests.front(), HasSubstr("Range: bytes=4-")) << c.what;
    if (requests.size() > 1) EXPECT_THAT(requests.back(), Not(HasSubstr("Range:"))) << c.what;
    fs::remove(path(r));
  }
}

// A part that holds all the bytes recorded (a run killed before it moved the
// part into place), or more, has no rest to ask for: the file is fetched
// whole, without a range that the server could only refuse.
TEST_F(ResumeTest, APartOfTheWholeLengthIsNotResumed) {
  std::string url = publish("full/a.jar", "0123456789");
  std::vector<std::string> ranges;
  std::mutex mutex;
  server.route("/full/a.jar", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      ranges.push_back(req.get_header_value("Range"));
    }
    res.set_content("0123456789", "application/octet-stream");
  });
  for (const std::string& left : {std::string("0123456789"), std::string("0123456789AB")}) {
    ranges.clear();
    leavePart(url, left, 10);
    FileResult r = cache().file(remote(url));
    ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << left << ": " << error(r).message;
    EXPECT_EQ(read(path(r)), "0123456789") << left;
    EXPECT_THAT(ranges, ElementsAre("")) << left;
    EXPECT_FALSE(fs::exists(part(url))) << left;
    fs::remove(path(r));
  }
}

TEST_F(ResumeTest, NoRangeIsAskedForAChangingFileOrAPartWithoutItsTotal) {
  std::string url = publish("org/x/maven-metadata.xml", "<metadata/>");
  std::string jar = publish("org/x/a.jar", "0123456789");
  leavePart(url, "<meta", 11);
  fs::create_directories(part(jar).parent_path());
  std::ofstream(part(jar)) << "0123";  // no length beside it
  std::vector<std::string> ranges;
  std::mutex mutex;
  server.catchAll([&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    if (!req.path.ends_with(".sha1")) ranges.push_back(req.get_header_value("Range"));
    res.status = 404;
  });
  cache().file(remote(url, true));
  cache().file(remote(jar));
  EXPECT_THAT(ranges, ElementsAre("", ""));
}

// A part longer than the file is now (the file was replaced by a shorter
// one): the server refuses the range (416), and the download starts over
// instead of failing on every later run.
TEST_F(ResumeTest, APartLongerThanTheFileIsDroppedAndTheFileTakenWhole) {
  std::string url = publish("short/a.jar", "0123456789");
  leavePart(url, "0123456789abcdef", 20);
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), "0123456789");
  EXPECT_EQ(server.hits("/short/a.jar"), 2);  // refused, then whole
  EXPECT_FALSE(fs::exists(part(url)));
  EXPECT_FALSE(fs::exists(partLength(url)));
}

// A length near the largest number, from the server, is held there in the
// progress instead of overflowing past it.
TEST_F(ResumeTest, AHugeAnnouncedLengthKeepsTheProgressInRange) {
  zelk::test::CannedServer canned(
      {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\n"
       "Content-Length: 9223372036854775807\r\nConnection: close\r\n\r\n456789"});
  std::string url = canned.url() + "/a.jar";
  leavePart(url, "0123", 10);
  Artifact artifact = remote(url);
  artifact.withChecksum = false;
  settings.attempts = 1;
  auto logger = std::make_shared<testing::RecordingLogger>();
  FileCache(settings, logger).file(artifact);
  std::vector<std::string> progress;
  for (const std::string& call : logger->calls())
    if (call.starts_with("progress ")) progress.push_back(call);
  ASSERT_THAT(progress, Not(::testing::IsEmpty()));
  for (const std::string& call : progress) EXPECT_THAT(call, ::testing::EndsWith(" 9223372036854775807")) << call;
}

}  // namespace
}  // namespace resolver
