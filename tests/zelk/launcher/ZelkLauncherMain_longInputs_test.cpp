// Texts far longer than any real one, given to the shipped launcher where a
// user or a repository can put them: each gets its ordinary answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// Holds no colon, so as a URL it has no protocol. It also stays below Linux's limit of 128 KiB for
// one environment string, so a process can still be started with it.
const std::string kLong(30000, 'a');

std::string testRepository() { return "file://" + std::string(ZELK_TEST_REPOSITORY); }

TEST(LongInputsEndToEnd, ARepositoryTextOfAnyLengthGetsTheParsersError) {
  // The text occurs twice, so an answer that cuts it short in either place fails the comparison.
  const std::string expected = "java.lang.RuntimeException: Invalid repository string:\n  Error parsing URL " + kLong +
                               " (no protocol: " + kLong + ")\n";
  // The same text comes once from the repositories file and once from the build header; both roads
  // must give the identical error.
  Workspace inFile;
  inFile.file(".zelk-repositories", kLong + "\n");
  Workspace inHeader("zelk-jvm-version: system\nzelk-repositories: [" + kLong + "]\n");
  for (const Workspace* ws : {&inFile, &inHeader}) {
    ZelkRun run = ws->run({"--no-daemon", "print:never"});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, StartsWith(expected));
  }
}

TEST(LongInputsEndToEnd, ALongRepositoryListInTheEnvironmentIsIgnoredWithItsWarning) {
  // The header names a working repository, so the engine can still be found once the variable is
  // ignored, and the run succeeds with a warning.
  Workspace ws("zelk-jvm-version: system\nzelk-repositories: [\"" + testRepository() + "\"]\n");
  ZelkRun run = ws.run({"--no-daemon", "print:done"}, {{"COURSIER_REPOSITORIES", kLong}});
  // Only the start of the error text is shown on failure, as the warning alone is over 60 000
  // characters.
  EXPECT_EQ(run.code, 0) << run.err.substr(0, 300);
  EXPECT_EQ(run.out, "done\n");
  EXPECT_THAT(run.err, StartsWith("Ignoring environment variable COURSIER_REPOSITORIES, error parsing repositories "
                                  "from it:\n  Error parsing URL " +
                                  kLong + " (no protocol: " + kLong + ")\n"));
}

// The engine's POM asks for a dependency at a version of 30 000 characters.
TEST(LongInputsEndToEnd, AVeryLongVersionInAPomEndsWithAResolutionError) {
  Workspace ws;
  std::string version = constants::BuildInfo::zelkVersion().value_or("");
  fs::path folder = ws.root().parent_path() / "repo/com/vundrel/zelk-runner-daemon_3" / version;
  fs::create_directories(folder);
  // The folder gets a POM and no jar. The suffix has the shape of a Maven snapshot's timestamp and
  // build number, making the version 30 018 characters long. That is far beyond the 255 bytes
  // usual file systems allow for a name, so no file of this dependency can exist.
  std::ofstream(folder / ("zelk-runner-daemon_3-" + version + ".pom"))
      << "<project><modelVersion>4.0.0</modelVersion><groupId>com.vundrel</groupId>"
      << "<artifactId>zelk-runner-daemon_3</artifactId><version>" << version << "</version>"
      << "<dependencies><dependency><groupId>org.x</groupId><artifactId>y</artifactId><version>" << kLong
      << "-20240101.120000-3</version></dependency></dependencies></project>";
  ws.file(".zelk-repositories", "file://" + (ws.root().parent_path() / "repo").string() + "\n");
  ZelkRun run = ws.run({"--no-daemon", "print:never"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, StartsWith("java.lang.RuntimeException: resolver.maven.ResolutionError: "));
  // The error must carry the 30 000 letters uncut; the suffix after them is not checked.
  EXPECT_THAT(run.err, HasSubstr("org.x:y:" + kLong));
  EXPECT_THAT(run.err, HasSubstr("Zelk launcher failed."));
}

}  // namespace
}  // namespace zelk::launcher
