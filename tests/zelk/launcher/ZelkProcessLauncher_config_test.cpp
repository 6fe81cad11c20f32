#include <gtest/gtest.h>

#include <cstdlib>

#include "zelk/api/TempFolder.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/internal/Util.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {
namespace {

using api::testing::TempFolder;
using Values = std::vector<std::string>;

// The bare key: its file in the workspace adds a leading dot, while the `.config` file and the
// header entry use it as it stands.
const std::string kKey = "zelk-opts";

// An existing source ends the search even if it yields nothing: a key file holding just a comment
// gives an empty list, although `.config/zelk-opts` has a value. Key file lines keep their outer
// blanks, yet an indented # line is still dropped. In both kinds of source `a$$b` comes out as
// `a$b`.
TEST(LoadZelkConfig, FirstExistingSourceWins) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    Values values;
  } cases[] = {
      {"nothing", {}, {}},
      {"key file", {{".zelk-opts", "a\n"}, {".config/zelk-opts", "b\n"}, {"build.zelk", "//| zelk-opts: c\n"}}, {"a"}},
      {"empty key file still wins", {{".zelk-opts", "# none\n\n"}, {".config/zelk-opts", "b\n"}}, {}},
      {"config folder", {{".config/zelk-opts", "b\n"}, {"build.zelk", "//| zelk-opts: c\n"}}, {"b"}},
      {"header, one text", {{"build.zelk", "//| zelk-opts: c\n"}}, {"c"}},
      {"header, a list", {{"build.zelk", "//| zelk-opts: [c, d]\n"}}, {"c", "d"}},
      {"header, a number", {{"build.zelk", "//| zelk-opts: 21\n"}}, {"21"}},
      {"header, no value", {{"build.zelk", "//| zelk-opts:\n"}}, {}},
      {"header without the key", {{"build.zelk", "//| other: x\n"}}, {}},
      {"yaml header hides build.zelk", {{"build.zelk.yaml", "other: x\n"}, {"build.zelk", "//| zelk-opts: c\n"}}, {}},
      {"yaml header", {{"build.zelk.yaml", "zelk-opts:\n  - y\n"}}, {"y"}},
      {"key file untrimmed", {{".zelk-opts", "  -x  \n  # skipped\n"}}, {"  -x  "}},
      {"dollars", {{".zelk-opts", "a$$b\n"}, {"build.zelk", "//| zelk-opts: a$$b\n"}}, {"a$b"}},
      {"header dollars", {{"build.zelk", "//| zelk-opts: a$$b\n"}}, {"a$b"}},
  };
  for (const Case& c : cases) {
    // A new folder for each row, since a key file left from one row would hide the sources of the
    // next.
    TempFolder dir;
    for (const auto& [name, content] : c.files) dir.file(name, content);
    EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), c.values) << c.what;
  }
}

TEST(LoadZelkConfig, DanglingKeyFileCountsAsMissing) {
  TempFolder dir;
  // An existence check follows the link and finds no target, so the search goes on to the
  // `.config` file.
  dir.link(".zelk-opts", dir / "nowhere");
  dir.file(".config/zelk-opts", "b\n");
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), Values{"b"});
}

TEST(LoadZelkConfig, InterpolatesWithTheWorkspaceVariables) {
  TempFolder dir;
  auto workspace = dir.mkdirs("ws");
  dir.file("ws/.zelk-opts", "$WORKSPACE/a\n${PWD_URI}b\n");
  // The first item is quoted because braces have a meaning of their own inside a YAML flow list.
  dir.file("ws/build.zelk", "//| zelk-jvm-opts: [\"${WORKSPACE}/c\", $PWD]\n");
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, workspace),
            (Values{workspace.string() + "/a", "file://" + workspace.string() + "/b"}));
  // `.zelk-opts` belongs to the other key, so this lookup passes it by and reaches the header.
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig("zelk-jvm-opts", workspace),
            (Values{workspace.string() + "/c", workspace.string()}));
}

// Lookups of one run share what they parsed, but each sees the files and the
// environment as they are at its own time.
TEST(LoadZelkConfig, EachLookupSeesTheHeaderAndEnvironmentOfItsTime) {
  TempFolder dir;
  dir.file("build.zelk", "//| zelk-opts: [a, $ZELK_LOOKUP_TEST_VALUE]\n");
  ::setenv("ZELK_LOOKUP_TEST_VALUE", "first", 1);
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), (Values{"a", "first"}));
  ::setenv("ZELK_LOOKUP_TEST_VALUE", "second", 1);
  // The header hasn't changed since the first lookup, but the variable has: parsed text may be
  // reused, the replaced values may not.
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), (Values{"a", "second"}));
  dir.file("build.zelk", "//| zelk-opts: [b, $ZELK_LOOKUP_TEST_VALUE]\n");
  EXPECT_EQ(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), (Values{"b", "second"}));
  // The list is left unclosed, so the header no longer parses.
  dir.file("build.zelk", "//| zelk-opts: [b\n");
  EXPECT_THROW(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), api::daemon::ZelkException);
  ::unsetenv("ZELK_LOOKUP_TEST_VALUE");
  // Another key fails as well, because the whole header has to parse before any key can be found
  // in it.
  EXPECT_THROW(ZelkProcessLauncher::loadZelkConfig("zelk-jvm-opts", dir.root()), api::daemon::ZelkException);
  dir.file("build.zelk", "//| zelk-opts: [b, $ZELK_LOOKUP_TEST_VALUE]\n");
  // The header parses again, but its variable is now unset. The different exception type tells a
  // failed replacement from a failed parse.
  EXPECT_THROW(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), lang::IllegalArgumentException);
}

TEST(LoadZelkConfig, FailuresPropagate) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string message;
  } cases[] = {
      {"missing variable in a key file",
       {{".zelk-opts", "$ZELK_SURELY_UNSET_1\n"}},
       "Cannot interpolate missing env var 'ZELK_SURELY_UNSET_1'"},
      {"missing variable in the header, first value fine",
       {{"build.zelk", "//| zelk-opts: [a, $ZELK_SURELY_UNSET_2]\n"}},
       "Cannot interpolate missing env var 'ZELK_SURELY_UNSET_2'"},
      {"not YAML", {{"build.zelk", "//| zelk-opts: [a\n"}}, "Failed parsing build header: "},
      {"misplaced header line", {{"build.zelk", "\n//| zelk-opts: a\n"}}, "[error] build.zelk:2:1\n"},
      {"a mapping", {{"build.zelk", "//| zelk-opts: {a: b}\n"}}, "$"},
      {"a list holding a mapping", {{"build.zelk", "//| zelk-opts: [a, {b: c}]\n"}}, "$[1]"},
      {"an appended list", {{"build.zelk", "//| zelk-opts: !append [a]\n"}}, "$"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    for (const auto& [name, content] : c.files) dir.file(name, content);
    try {
      ZelkProcessLauncher::loadZelkConfig(kKey, dir.root());
      ADD_FAILURE() << c.what;
    } catch (const lang::Throwable& e) {
      EXPECT_EQ(e.message()->substr(0, c.message.size()), c.message) << c.what;
    }
  }
  TempFolder dir;
  dir.mkdirs(".zelk-opts");
  EXPECT_THROW(ZelkProcessLauncher::loadZelkConfig(kKey, dir.root()), lang::IOException);
}

}  // namespace
}  // namespace zelk::launcher
