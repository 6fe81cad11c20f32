// What the cache says when a download cannot complete: a disk that refuses
// the file, a server that goes silent.
#include <gmock/gmock.h>

#include <memory>
#include <thread>

#include "resolver/CachePath.hpp"
#include "resolver/FileCache.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using ::testing::ElementsAre;
using testing::FileCacheTest;

TEST_F(FileCacheTest, AFullDiskSaysTheFileCouldNotBeWrittenAndWhy) {
  std::string url = publish("full/a.jar", std::string(100000, 'x'));
  std::filesystem::path local = localFile(settings.location, url);
  std::filesystem::path part = hiddenSibling(local, ".part");
  // Every write to /dev/full fails as on a full disk.
  std::filesystem::create_directories(local.parent_path());
  std::filesystem::create_symlink("/dev/full", part);
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(r));
  EXPECT_EQ(error(r).message,
            "download error: could not write " + part.string() + " (No space left on device) while downloading " + url);
  EXPECT_EQ(server.hits("/full/a.jar"), 1);  // another attempt would not find more room
  EXPECT_THAT(leftovers(local), ElementsAre());
}

// A route that holds its answer until released (five seconds at most), in
// silence from the start or after the first half of its body.
class StallTest : public FileCacheTest {
 protected:
  StallTest() {
    settings.stallTimeout = std::chrono::seconds(1);
    auto hold = [released = released] {
      for (int i = 0; i < 500 && !*released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    server.route("/stall/silent.jar", [hold](const httplib::Request&, httplib::Response& res) {
      hold();
      res.set_content("late", "application/octet-stream");
    });
    server.route("/stall/midway.jar", [hold](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [hold](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) {
                                   hold();
                                   return false;
                                 }
                                 sink.write(std::string(500, 'h').data(), 500);
                                 return true;
                               });
    });
  }
  ~StallTest() override { *released = true; }

  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(StallTest, ASilentServerFailsTheFileOnceNamingTheUrl) {
  auto c = cache();
  for (const char* route : {"/stall/silent.jar", "/stall/midway.jar"}) {
    std::string url = server.url() + route;
    FileResult r = c.file(remote(url));
    ASSERT_TRUE(std::holds_alternative<ArtifactError>(r)) << route;
    EXPECT_EQ(error(r).message, "download error: no data received for 1 s while downloading " + url);
    EXPECT_EQ(server.hits(route), 1) << "a stall is not tried again";
    // What came before the stall is kept out of place, for a later download to go on from.
    if (std::string(route) == "/stall/silent.jar")
      EXPECT_THAT(leftovers(localFile(settings.location, url)), ElementsAre());
    else
      EXPECT_THAT(leftovers(localFile(settings.location, url)),
                  ElementsAre(".midway.jar.part", ".midway.jar.part.length"));
  }
}

// A host that never takes the connection holds the file for one time-out, not
// one per attempt: at 1 s each, twenty attempts would take twenty seconds.
TEST_F(FileCacheTest, ASilentHostHoldsTheFileForOneTimeOut) {
  zelk::test::SilentServer silent;
  settings.connectTimeout = std::chrono::seconds(1);
  settings.attempts = 20;
  std::string url = silent.url() + "/a.jar";
  auto started = std::chrono::steady_clock::now();
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(r));
  EXPECT_EQ(error(r).message, "download error: no connection within 1 s while downloading " + url);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace resolver
