#include "zelk/client/ClientUtil.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/TempFolder.hpp"

namespace zelk::client {
namespace {

using api::testing::TempFolder;

TEST(ReadOptsFileLines, KeepsValueLinesUntrimmedAndInterpolated) {
  TempFolder dir;
  ClientUtil::Env env{{"HOME", "/h"}, {"HASH", "#x"}};
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n  \n# comment\n   # indented comment\n\t\n\f\n", {}},
      {"  -Xmx2g  \n", {"  -Xmx2g  "}},
      {"-Dkey=a#b\n", {"-Dkey=a#b"}},
      {"$HOME/x\n", {"/h/x"}},
      {"$HASH\n", {"#x"}},
      {"a\r\nb\rc\nlast", {"a", "b", "c", "last"}},
      {"a\n\n", {"a"}},
      {"\xC2\xA0\n", {"\xC2\xA0"}},
      {"\xEF\xBB\xBF# not a comment behind the mark\n", {"\xEF\xBB\xBF# not a comment behind the mark"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientUtil::readOptsFileLines(dir.file("opts", c.content), env), c.lines) << c.content;
}

TEST(ReadOptsFileLines, MissingFileGivesNoLines) {
  TempFolder dir;
  EXPECT_TRUE(ClientUtil::readOptsFileLines(dir / "absent", {}).empty());
  EXPECT_TRUE(ClientUtil::readOptsFileLines(dir.link("dangling", dir / "absent"), {}).empty());
}

TEST(ReadOptsFileLines, FailuresEndTheRead) {
  TempFolder dir;
  try {
    ClientUtil::readOptsFileLines(dir.file("opts", "a\n$HOME/x\n"), {});
    ADD_FAILURE();
  } catch (const lang::IllegalArgumentException& e) {
    EXPECT_EQ(e.message(), "Cannot interpolate missing env var 'HOME'");
  }
  EXPECT_THROW(ClientUtil::readOptsFileLines(dir.file("bad", "a\n\xFF\n"), {}), lang::IOException);
  EXPECT_THROW(ClientUtil::readOptsFileLines(dir.mkdirs("folder"), {}), lang::IOException);
}

TEST(UserSetProperties, LeavesOutTheStandardGroups) {
  const std::map<std::string, std::string> before = platform::SystemProperties::all();
  for (const char* name :
       {"library.jline.path", "javax.net.ssl.trustStore", "Java.x", "stdout.encoding", "ZELK_X", "file.encoding",
        "user.dir", "jdk.lang.Process.launchMechanism", "java", "line.separator", "pathological"})
    platform::SystemProperties::set(name, "v");
  std::map<std::string, std::string> selected = ClientUtil::getUserSetProperties();
  // The table is the process's own: put it back as it was.
  for (const auto& [name, value] : platform::SystemProperties::all()) {
    auto it = before.find(name);
    if (it == before.end())
      platform::SystemProperties::remove(name);
    else
      platform::SystemProperties::set(name, it->second);
  }
  for (const char* kept :
       {"library.jline.path", "javax.net.ssl.trustStore", "Java.x", "stdout.encoding", "ZELK_X", "pathological"})
    EXPECT_TRUE(selected.contains(kept)) << kept;
  for (const char* dropped : {"file.encoding", "user.dir", "user.home", "os.name", "jdk.lang.Process.launchMechanism",
                              "java", "line.separator"})
    EXPECT_FALSE(selected.contains(dropped)) << dropped;
  EXPECT_EQ(selected.at("ZELK_X"), "v");
  EXPECT_EQ(platform::SystemProperties::all(), before);
}

}  // namespace
}  // namespace zelk::client
