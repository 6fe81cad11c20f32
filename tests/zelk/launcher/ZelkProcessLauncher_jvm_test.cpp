#include <gtest/gtest.h>

#include "platform/SystemProperties.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmFixtures.hpp"
#include "zelk/client/Versions.hpp"
#include "zelk/launcher/JvmSelection.hpp"
#include "zelk/launcher/TestRun.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {
namespace {

namespace fs = std::filesystem;
using resolver::jvm::testing::JvmTestRepository;
using resolver::jvm::testing::readFile;
using resolver::jvm::testing::run;
using resolver::jvm::testing::TempDir;
using resolver::jvm::testing::writeFile;

// Part of the cache key whenever a workspace names no index version of its own.
std::string defaultIndexVersion() { return *client::Versions::coursierJvmIndexVersion(); }

TEST(JvmMajorTest, MajorVersionOfAnId) {
  struct Case {
    const char* id;
    std::optional<int32_t> major;
  };
  for (const Case& c : {Case{"zulu:25", 25}, {"temurin:21.0.4", 21}, {"name:1.8", 1},       {"25", 25},
                        {"zulu", {}},        {"system", {}},         {"zulu:", {}},         {":", {}},
                        {":::", {}},         {"name:.5", {}},        {"name:.", {}},        {"name:+7", 7},
                        {"name:-3", -3},     {"name:+-3", {}},       {"name:+", {}},        {"name:2147483648", {}},
                        {"name:25ea", {}},   {"a:b:17.0", 17},       {"zulu:25.0.4::", 25}, {"", {}}}) {
    EXPECT_EQ(jvmMajorOf(c.id), c.major) << c.id;
  }
}

TEST(JvmMajorTest, TheFirstValueOfTheKeyElseTheDefault) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::optional<int32_t> major;
  };
  for (const Case& c : std::vector<Case>{{"nothing configured", {}, 25},
                                         {"two values", {{".zelk-jvm-version", "temurin:21.0.4\nzulu:17\n"}}, 21},
                                         {"header", {{"build.zelk", "//| zelk-jvm-version: zulu:17\n"}}, 17},
                                         {"system", {{".config/zelk-jvm-version", "system\n"}}, {}},
                                         {"trailing colon", {{".zelk-jvm-version", "zulu:\n"}}, {}}}) {
    TempDir ws;
    for (const auto& [name, content] : c.files) writeFile(ws / name, content);
    EXPECT_EQ(resolvedJvmMajor(ws.path()), c.major) << c.what;
  }
}

TEST(JvmOptsTest, KeyValuesThenJavaOptsThenJdkJavaOptions) {
  TempDir ws;
  writeFile(ws / ".zelk-jvm-opts", "-Xss4m\n# comment\n-Da=b c\n");
  using V = std::vector<std::string>;
  struct Case {
    std::map<std::string, std::string> env;
    V options;
  };
  for (const Case& c :
       std::vector<Case>{{{}, {"-Xss4m", "-Da=b c"}},
                         {{{"JAVA_OPTS", "-Xmx1g \"-Dfoo=a b\""}}, {"-Xss4m", "-Da=b c", "-Xmx1g", "-Dfoo=a b"}},
                         {{{"JDK_JAVA_OPTIONS", "-Dx='1 2'"}, {"JAVA_OPTS", "  "}}, {"-Xss4m", "-Da=b c", "-Dx=1 2"}},
                         {{{"JAVA_OPTS", "-Da"}, {"JDK_JAVA_OPTIONS", "-Db"}}, {"-Xss4m", "-Da=b c", "-Da", "-Db"}}}) {
    EXPECT_EQ(ZelkProcessLauncher::computeJvmOpts(ws.path(), c.env), c.options);
  }
  try {
    ZelkProcessLauncher::computeJvmOpts(ws.path(), {{"JAVA_OPTS", "-Dx=\"open"}});
    ADD_FAILURE();
  } catch (const lang::Throwable& e) {
    EXPECT_TRUE(e.message()->starts_with("Failed to parse shell args: ")) << e.toString();
  }
}

// A workspace whose output directory (absolute, through ZELK_OUTPUT_DIR)
// holds the launcher's cache files.
class JavaHomeSelectionTest : public ::testing::Test {
 protected:
  fs::path cacheFile() const { return ws / "out/zelk-daemon/cache/java-home"; }
  RunContext inWorkspace() const {
    RunContext::Env env = vars;
    env["ZELK_OUTPUT_DIR"] = (ws / "out").string();
    return testing::testRunWith(ws.path(), env);
  }
  void remember(const std::string& key, const fs::path& home) {
    writeFile(cacheFile(), "[\"" + key + "\",\"" + home.string() + "\"]");
  }
  TempDir ws;
  RunContext::Env vars;  // added to the test process's environment
};

TEST_F(JavaHomeSelectionTest, SystemMeansTheJavaOnTheSearchPath) {
  writeFile(ws / ".zelk-jvm-version", "system\n");
  EXPECT_EQ(ZelkProcessLauncher::javaHome(inWorkspace(), {}), std::nullopt);
  EXPECT_EQ(configuredJavaHome(inWorkspace(), {}), std::nullopt);
  EXPECT_EQ(javaExe(inWorkspace(), {}), "java");
  EXPECT_FALSE(fs::exists(cacheFile()));
}

TEST_F(JavaHomeSelectionTest, TheCacheFileAnswersWhileItsKeyHolds) {
  fs::path home = ws / "jdk";
  fs::create_directories(home);
  remember("zulu:25:" + defaultIndexVersion() + ":", home);
  EXPECT_EQ(ZelkProcessLauncher::javaHome(inWorkspace(), {}), home);
  EXPECT_EQ(javaExe(inWorkspace(), {}), (home / "bin/java").string());
  // chosen by default only: not announced to children
  EXPECT_EQ(configuredJavaHome(inWorkspace(), {}), std::nullopt);

  writeFile(ws / ".zelk-jvm-version", "temurin:21\nzulu:25\n");
  writeFile(ws / ".zelk-jvm-index-version", "9.9\n");
  remember("temurin:21:9.9:a:b", home);
  EXPECT_EQ(configuredJavaHome(inWorkspace(), {"b", "a"}), home);
}

TEST_F(JavaHomeSelectionTest, TheExecutableOfAWindowsHost) {
  fs::path home = ws / "jdk";
  fs::create_directories(home);
  remember("zulu:25:" + defaultIndexVersion() + ":", home);
  std::string osName = platform::SystemProperties::get("os.name", "");
  for (auto [name, exe] : {std::pair{"Windows 11", "java.exe"}, {"windows 11", "java"}, {"Linux", "java"}}) {
    platform::SystemProperties::set("os.name", name);
    EXPECT_EQ(javaExe(inWorkspace(), {}), (home / "bin" / exe).string()) << name;
  }
  platform::SystemProperties::set("os.name", osName);
}

// Provisioning for real, from a loopback repository into caches of the test.
class JvmProvisioningTest : public JavaHomeSelectionTest {
 protected:
  void SetUp() override {
    jvms = std::make_unique<JvmTestRepository>(
        tmp / "www", std::vector<std::string>{JvmTestRepository::kIndexVersion, defaultIndexVersion()});
    repository = jvms->repository();
    vars["COURSIER_CACHE"] = (tmp / "v1").string();
    vars["COURSIER_ARCHIVE_CACHE"] = (tmp / "arc").string();
    vars["COURSIER_REPOSITORIES"] = repository;  // no outside repository
    vars["COURSIER_PROGRESS"] = "false";
  }
  TempDir tmp;
  std::unique_ptr<JvmTestRepository> jvms;
  std::string repository;
};

void expectRunningJava(const std::string& java) {
  auto [status, output] = run("'" + java + "' -version");
  EXPECT_EQ(status, 0) << output;
  // The java that the repository serves for zulu:25 reports a version starting with 17, so 17 is
  // right here and 25 would not be.
  EXPECT_NE(output.find("version \"17"), std::string::npos) << output;
}

TEST_F(JvmProvisioningTest, ProvisionsTheConfiguredJvmAndRemembersItsHome) {
  writeFile(ws / ".zelk-jvm-version", "zulu:25\n");
  writeFile(ws / ".zelk-jvm-index-version", JvmTestRepository::kIndexVersion + "\n");
  std::string java = javaExe(inWorkspace(), {repository});
  expectRunningJava(java);
  fs::path home = fs::path(java).parent_path().parent_path();
  EXPECT_TRUE(home.string().starts_with((tmp / "arc/http").string())) << home;
  EXPECT_EQ(readFile(cacheFile()),
            "[\"zulu:25:" + JvmTestRepository::kIndexVersion + ":" + repository + "\",\"" + home.string() + "\"]");

  jvms.reset();  // no network from here on: the cache file, then the unpacked JVM
  EXPECT_EQ(configuredJavaHome(inWorkspace(), {repository}), home);
  fs::remove(cacheFile());
  EXPECT_EQ(ZelkProcessLauncher::javaHome(inWorkspace(), {repository}), home);
  EXPECT_TRUE(fs::exists(cacheFile()));
}

// The folder of the cache layout that names the server of a loopback URL.
std::string hostFolder(const std::string& url) {
  std::string host = url.substr(7, url.find('/', 7) - 7);
  return host.replace(host.find(':'), 1, "%3A");
}

bool isUnder(const fs::path& home, const std::string& folder) {
  // Compares whole path components, so a folder for port 808 doesn't pass as one for port 8080.
  return std::any_of(home.begin(), home.end(), [&](const fs::path& part) { return part == folder; });
}

TEST_F(JvmProvisioningTest, RepositoriesKeepTheirOrderForTheLookupButNotForTheKey) {
  JvmTestRepository other(tmp / "www-other", {defaultIndexVersion()});
  fs::path first = *ZelkProcessLauncher::javaHome(inWorkspace(), {repository, other.repository()});
  EXPECT_TRUE(isUnder(first, hostFolder(repository))) << first;
  // the same key: the home is remembered
  EXPECT_EQ(*ZelkProcessLauncher::javaHome(inWorkspace(), {other.repository(), repository}), first);
  // computed again, with the other repository first (and a cold resolver
  // cache: a warm one serves the index module from where it was cached)
  fs::remove(cacheFile());
  fs::remove_all(tmp / "v1");
  fs::path second = *ZelkProcessLauncher::javaHome(inWorkspace(), {other.repository(), repository});
  EXPECT_TRUE(isUnder(second, hostFolder(other.repository()))) << second;
  expectRunningJava((second / "bin/java").string());
}

TEST_F(JvmProvisioningTest, TheDefaultJvmFromTheDefaultIndexVersion) {
  std::string java = javaExe(inWorkspace(), {});
  expectRunningJava(java);
  EXPECT_EQ(configuredJavaHome(inWorkspace(), {}), std::nullopt);
}

TEST_F(JvmProvisioningTest, ARecordedHomeThatIsNoFolderIsProvisionedAgain) {
  writeFile(ws / "not-a-folder", "");
  remember("zulu:25:" + defaultIndexVersion() + ":", ws / "not-a-folder");
  fs::path home = *ZelkProcessLauncher::javaHome(inWorkspace(), {});
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_NE(readFile(cacheFile()).find(home.string()), std::string::npos);
}

TEST_F(JvmProvisioningTest, AnIdTheIndexLacksFailsAndRemembersNothing) {
  writeFile(ws / ".zelk-jvm-version", "zulu:17\n");
  try {
    javaExe(inWorkspace(), {});
    ADD_FAILURE();
  } catch (const resolver::jvm::JvmNotFoundInIndex& e) {
    EXPECT_EQ(*e.message(), "JVM zulu:17 not found in index: No zulu version matching '17' found");
  }
  EXPECT_FALSE(fs::exists(cacheFile()));
}

TEST_F(JvmProvisioningTest, AnInvalidRepositoryTextFails) {
  try {
    ZelkProcessLauncher::javaHome(inWorkspace(), {"foo"});
    ADD_FAILURE();
  } catch (const lang::Throwable& e) {
    EXPECT_TRUE(e.message()->starts_with("Invalid repository string:\n  ")) << e.toString();
  }
}

}  // namespace
}  // namespace zelk::launcher
