/*
 * Runs findJavaHome end to end against a loopback repository: an id is looked up in the index, its
 * archive is downloaded into a v1 folder and unpacked under arc, and the home inside is returned.
 * Each test has a temporary folder of its own, so a second call in one test meets what the first
 * left on disk; reuse, repair and racing are checked that way. Tests prove success by running the
 * java they got, and failure by the text of the exception.
 */
#include "resolver/jvm/JavaHome.hpp"

#include <gtest/gtest.h>

#include <future>
#include <iostream>

#include "resolver/FetchError.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmFixtures.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver::jvm {
namespace {

using namespace testing;

const std::string kIndexVersion = JvmTestRepository::kIndexVersion;

class JavaHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jvms = std::make_unique<JvmTestRepository>(tmp / "www");
    // The pointer reaches into jvms and is dead after jvms.reset(), while repository is a string
    // of its own that provision can still use then.
    server = &jvms->server;
    repository = jvms->repository();
  }

  JvmProvisioning provisioning(FileCache& files) {
    // The platform is fixed rather than read from the host, and matches the one index the
    // repository holds, linux-amd64.
    return {files, {MavenRepository{repository, std::nullopt}}, tmp / "arc", "linux", "amd64"};
  }

  fs::path provision(const std::string& id) {
    // Each call gets a new FileCache over the same v1 folder, so whatever a later call reuses must
    // come from disk, not from memory.
    FileCache files = testFileCache(tmp / "v1");
    return findJavaHome(id, kIndexVersion, provisioning(files));
  }

  std::string failureOf(const std::string& id) {
    try {
      provision(id);
    } catch (const zelk::lang::Throwable& e) {
      // The text starts with the type name, as in "resolver.FetchError: not found: ...", so one
      // comparison checks both type and message.
      return e.toString();
    }
    // Success gives a text no expected failure equals, so a provisioning that wrongly succeeds
    // fails the comparison.
    return "provisioned";
  }

  // Nothing is left in the archive cache but complete folders and lock files.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    // A failure before unpacking may leave no arc folder at all, and the directory iterator would
    // throw on a missing one.
    if (!fs::exists(tmp / "arc")) return names;
    for (const auto& e : fs::recursive_directory_iterator(tmp / "arc")) {
      std::string name = e.path().filename().string();
      if (name.ends_with(".part") || name.starts_with(".")) names.push_back(e.path().string());
    }
    return names;
  }

  // Members are destroyed in reverse order, so the server inside jvms goes before the folder it
  // serves from is removed.
  TempDir tmp;
  std::unique_ptr<JvmTestRepository> jvms;
  zelk::test::TestHttpServer* server = nullptr;
  std::string repository;
};

void expectRunningJava(const fs::path& home) {
  auto [status, output] = run("'" + (home / "bin/java").string() + "' -version");
  EXPECT_EQ(status, 0) << output;
  // The runtime in the test archives is built from a JDK 17, so java reports 17 whichever zulu
  // version was asked for.
  EXPECT_NE(output.find("version \"17"), std::string::npos) << output;
}

TEST_F(JavaHomeTest, ProvisionsTheHighestMatchAndReusesItWithoutNetwork) {
  fs::path home = provision("zulu:25");
  std::string port = server->url().substr(server->url().rfind(':') + 1);
  std::string archive = "dist/zulu25.0.4-linux_x64.tar.gz";
  EXPECT_EQ(home, tmp / "arc/http" / ("127.0.0.1%3A" + port) / archive / "jdk-test");
  expectRunningJava(home);
  // The unpacked folder carries the modification time of the cached archive, which ties it to the
  // download it came from.
  EXPECT_EQ(fs::last_write_time(home.parent_path()),
            fs::last_write_time(tmp / "v1/http" / ("127.0.0.1%3A" + port) / archive));

  jvms.reset();  // no network from here on
  EXPECT_EQ(provision("zulu:25"), home);
  // The exact version leads to the same folder, because the place in the cache follows from the
  // archive URL and not from the id.
  EXPECT_EQ(provision("zulu:25.0.4"), home);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(JavaHomeTest, AnInstalledMatchIsPreferredToAHigherOne) {
  fs::path older = provision("zulu:21");
  EXPECT_EQ(older.parent_path().filename(), "zulu21.0.8-linux_x64.zip");
  expectRunningJava(older);
  // The count is taken after the first provisioning; an equal count afterwards shows that the
  // second one sent no request, not even for the index.
  int requests = server->totalHits();
  EXPECT_EQ(provision("zulu"), older);  // 25.0.4 is higher but not installed
  EXPECT_EQ(server->totalHits(), requests);
}

TEST_F(JavaHomeTest, AnIdMayBeTheUrlOfAnArchive) {
  fs::path home = provision(server->url() + "/dist/zulu21.0.8-linux_x64.zip");
  EXPECT_EQ(home.parent_path().filename(), "zulu21.0.8-linux_x64.zip");
  expectRunningJava(home);

  fs::path local = tmp / "www/dist/zulu25.0.4-linux_x64.tar.gz";
  fs::path unpacked = provision("file://" + local.string());
  // The place mirrors the URL with "file" in the position of the protocol. relative_path() drops
  // the leading slash, since appending an absolute path would replace tmp / "arc/file" instead of
  // extending it.
  EXPECT_EQ(unpacked, tmp / "arc/file" / local.relative_path() / "jdk-test");
  expectRunningJava(unpacked);
  EXPECT_TRUE(fs::is_regular_file(local)) << "the local archive stays as it is";
}

TEST_F(JavaHomeTest, UnknownIdsAndIndexVersionsAreClearErrors) {
  EXPECT_EQ(failureOf("temurin:21"),
            "resolver.jvm.JvmNotFoundInIndex: JVM temurin:21 not found in index: JVM temurin not found");
  EXPECT_EQ(failureOf("zulu:17"),
            "resolver.jvm.JvmNotFoundInIndex: JVM zulu:17 not found in index: No zulu version matching '17' found");
  // This version is in the index but its archive is not on the server, so the lookup succeeds and
  // the failure comes from the download.
  EXPECT_EQ(failureOf("zulu:25.0.2"),
            "resolver.FetchError: not found: " + server->url() + "/dist/zulu25.0.2-missing.tar.gz");
  // The index entry for 16.0.1 is "tgz+:" followed by a folder, so the URL left after the type
  // begins with a colon and names no protocol.
  std::string planted = ":" + (tmp / "www/planted").string();
  EXPECT_EQ(failureOf("zulu:16"), "resolver.jvm.JvmException: The archive " + planted +
                                      " has no place in the archive cache: URL " + planted +
                                      " has no protocol the cache knows (http, https, file)");

  FileCache files = testFileCache(tmp / "v1");
  // An index version the repository lacks fails while the index module is resolved, before any JVM
  // is looked up, and so with the exception type of Maven resolution.
  try {
    findJavaHome("zulu:25", "9.9", provisioning(files));
    ADD_FAILURE();
  } catch (const maven::ResolutionError& e) {
    EXPECT_EQ(*e.message(),
              "Error downloading io.get-coursier.jvm.indices:index-linux-amd64:9.9\n  not found: " + repository +
                  "/io/get-coursier/jvm/indices/index-linux-amd64/9.9/index-linux-amd64-9.9.pom");
  }
}

TEST_F(JavaHomeTest, TheIndexVersionMayBeTheLatestRelease) {
  FileCache files = testFileCache(tmp / "v1");
  // The version is found through the maven-metadata.xml of the index module, which the fixture
  // writes with kIndexVersion as its one version.
  expectRunningJava(findJavaHome("zulu:25", "latest.release", provisioning(files)));
}

TEST_F(JavaHomeTest, DamagedAndUnsafeArchivesLeaveNothingInstalled) {
  std::string truncated = failureOf("zulu:20");
  EXPECT_TRUE(truncated.starts_with("resolver.jvm.ArchiveException: Cannot unpack ")) << truncated;
  std::string escaping = failureOf("zulu:19");
  EXPECT_NE(escaping.find("Refusing to unpack "), std::string::npos) << escaping;
  EXPECT_NE(escaping.find("entry 'jdk/../../escaped' lies outside the destination"), std::string::npos) << escaping;
  std::string linking = failureOf("zulu:18");
  EXPECT_NE(linking.find("link 'jdk/lib' points outside the destination (../../../../etc)"), std::string::npos)
      << linking;
  EXPECT_FALSE(fs::exists(tmp / "escaped"));
  EXPECT_FALSE(fs::exists(tmp / "arc/escaped"));
  EXPECT_TRUE(leftovers().empty());
  // An unpacked archive lives in a folder named like the archive file, so a directory ending in
  // .tar.gz would be an installation that should have failed.
  for (const auto& e : fs::recursive_directory_iterator(tmp / "arc"))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tar.gz") && e.is_directory()) << e.path();
}

TEST_F(JavaHomeTest, ADownloadCutShortIsFetchedAgain) {
  std::string runtime = readFile(testRuntimeArchive(Packing::TarGz));
  int served = 0;
  server->route("/dist/zulu25.0.4-linux_x64.tar.gz", [&](const httplib::Request&, httplib::Response& response) {
    // The first reply carries a third of the archive, later ones all of it. The short body is a
    // complete HTTP reply in itself, so the cut is not visible from the transfer.
    response.set_content(served++ ? runtime : runtime.substr(0, runtime.size() / 3), "application/octet-stream");
  });
  fs::path home = provision("zulu:25");
  // Exactly two requests: the damaged copy is dropped and fetched once more within the same call.
  EXPECT_EQ(served, 2);
  expectRunningJava(home);
}

TEST_F(JavaHomeTest, AnArchiveIsCheckedAgainstTheChecksumTheServerGives) {
  std::string runtime = readFile(testRuntimeArchive(Packing::TarGz));
  std::string checksum = std::string(40, '0');
  // The handler captures checksum by reference, so assigning to it further down changes the header
  // of later replies without a new route.
  server->route("/dist/zulu25.0.4-linux_x64.tar.gz", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Checksum-SHA1", checksum);
    response.set_content(runtime, "application/octet-stream");
  });
  std::string failure = failureOf("zulu:25");
  EXPECT_NE(failure.find("wrong checksum"), std::string::npos) << failure;
  // The checksum is compared before unpacking starts, so not even the archive cache folder exists
  // yet.
  EXPECT_FALSE(fs::exists(tmp / "arc")) << "nothing unpacked";

  checksum = zelk::test::sha1Hex(runtime);
  // With the right checksum the same id works, so the refused download does not stand in the way
  // of a later one.
  expectRunningJava(provision("zulu:25"));
}

TEST_F(JavaHomeTest, AFolderLeftHalfUnpackedDoesNotCount) {
  fs::path home = provision("zulu:25");
  fs::path folder = home.parent_path();
  // This is the name a folder has while it is being unpacked, for example
  // .zulu25.0.4-linux_x64.tar.gz.part, next to its final place.
  fs::path part = folder.parent_path() / ("." + folder.filename().string() + ".part");
  fs::rename(folder, part);  // as if a provisioning had died while unpacking
  // Without its java program the leftover would fail expectRunningJava if it were simply renamed
  // back instead of unpacked anew.
  fs::remove(part / "jdk-test/bin/java");
  EXPECT_EQ(provision("zulu:25"), home);
  expectRunningJava(home);
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(JavaHomeTest, ProvisioningsAtOnceEndWithOneCompleteJvm) {
  std::vector<std::future<fs::path>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [this, i] {
      FileCache files = testFileCache(tmp / ("v1-" + std::to_string(i)));  // each its own download
      return findJavaHome("zulu:25", kIndexVersion, provisioning(files));
    }));
  std::vector<fs::path> homes;
  // get() rethrows what the thread threw, so a failed provisioning fails the test here.
  for (auto& r : runs) homes.push_back(r.get());
  for (const fs::path& h : homes) EXPECT_EQ(h, homes.front());
  expectRunningJava(homes.front());
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(JavaHomeTest, ProvisioningsInTwoProcessesEndWithOneCompleteJvm) {
  std::vector<FILE*> children;
  for (int i = 0; i < 2; ++i)
    children.push_back(start("ZELK_TEST_JVM_REPOSITORY='" + repository + "' ZELK_TEST_JVM_V1='" +
                             (tmp / ("v1-" + std::to_string(i))).string() + "' ZELK_TEST_JVM_ARC='" +
                             (tmp / "arc").string() + "' '" ZELK_TEST_BINARY_DIR "/tests/zelk_tests' " +
                             "--gtest_also_run_disabled_tests --gtest_filter=JavaHomeChild.DISABLED_Provisions"));
  std::vector<std::string> homes;
  for (FILE* child : children) {
    auto [status, output] = finish(child);
    EXPECT_EQ(status, 0) << output;
    // The child's output also holds what gtest prints, so the path is cut out from behind "HOME="
    // up to the end of that line. With the marker at 10 and the line end at 17, the path has 17 -
    // 10 - 5 = 2 characters.
    size_t at = output.find("HOME=");
    ASSERT_NE(at, std::string::npos) << output;
    homes.push_back(output.substr(at + 5, output.find('\n', at) - at - 5));
  }
  EXPECT_EQ(homes[0], homes[1]);
  expectRunningJava(homes[0]);
  EXPECT_TRUE(leftovers().empty());
}

// The child of ProvisioningsInTwoProcessesEndWithOneCompleteJvm.
TEST(JavaHomeChild, DISABLED_Provisions) {
  // The DISABLED_ prefix keeps this out of ordinary runs, where the variables are not set and
  // getenv would return null.
  FileCache files = testFileCache(std::getenv("ZELK_TEST_JVM_V1"));
  JvmProvisioning p{files,
                    {MavenRepository{std::getenv("ZELK_TEST_JVM_REPOSITORY"), std::nullopt}},
                    std::getenv("ZELK_TEST_JVM_ARC"),
                    "linux",
                    "amd64"};
  std::cout << "HOME=" << findJavaHome("zulu:25", kIndexVersion, p).string() << std::endl;
}

}  // namespace
}  // namespace resolver::jvm
