/*
 * Checks which folder of an unpacked archive counts as the Java home on Linux and macOS, how other
 * layouts are refused, and where the java program lies in a home.
 */
#include "resolver/jvm/JavaHomeDir.hpp"

#include <gtest/gtest.h>

#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmFixtures.hpp"

namespace resolver::jvm {
namespace {

using namespace testing;

TEST(JavaHomeDirTest, TheOneTopFolderIsTheHome) {
  TempDir tmp;
  fs::create_directories(tmp / "jdk-25/bin");
  // Neither the dotted file nor the dotted folder counts as an entry, so jdk-25 is still the
  // single top folder.
  writeFile(tmp / ".hidden", "");
  fs::create_directories(tmp / ".DS_Store-folder");
  EXPECT_EQ(javaHomeIn(tmp.path(), "linux", "u"), tmp / "jdk-25");
  EXPECT_EQ(javaHomeIn(tmp.path(), "darwin", "u"), tmp / "jdk-25");
  // Contents/Home is taken only for darwin; for linux the same tree still gives the top folder.
  fs::create_directories(tmp / "jdk-25/Contents/Home/bin");
  EXPECT_EQ(javaHomeIn(tmp.path(), "darwin", "u"), tmp / "jdk-25/Contents/Home");
  EXPECT_EQ(javaHomeIn(tmp.path(), "linux", "u"), tmp / "jdk-25");
}

TEST(JavaHomeDirTest, OtherLayoutsAreClearErrors) {
  struct Case {
    const char* what;
    std::vector<std::string> files, folders;
    std::string message;
  };
  for (const Case& c :
       std::vector<Case>{{"empty", {".hidden"}, {}, " is empty (from https://x/jdk.tgz)"},
                         {"a file", {"README"}, {}, " does not contain a directory (from https://x/jdk.tgz)"},
                         {"two entries", {"b"}, {"a"}, " (from https://x/jdk.tgz): a, b"}}) {
    TempDir tmp;
    for (const auto& f : c.files) writeFile(tmp / f, "");
    for (const auto& d : c.folders) fs::create_directories(tmp / d);
    try {
      javaHomeIn(tmp.path(), "linux", "https://x/jdk.tgz");
      ADD_FAILURE() << c.what;
    } catch (const JvmException& e) {
      // The start of the message holds the random temporary path, so only its end is compared, and
      // the path is looked for separately.
      EXPECT_TRUE(e.message()->ends_with(c.message)) << c.what << ": " << *e.message();
      EXPECT_TRUE(e.message()->find(tmp.path().string()) != std::string::npos) << *e.message();
    }
  }
}

TEST(JavaHomeDirTest, JavaBinary) {
  EXPECT_EQ(javaBinary("/j", false), fs::path("/j/bin/java"));
  EXPECT_EQ(javaBinary("/j", true), fs::path("/j/bin/java.exe"));
}

}  // namespace
}  // namespace resolver::jvm
