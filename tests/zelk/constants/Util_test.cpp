/*
 * Checks how the YAML header is cut out of a build file, how errors in it are shown, and how
 * environment variables are put into text. Header tests write a real file and read it back through
 * two helpers, one for the resulting text and one for the message of the expected user error. The
 * interpolation tests work on strings alone, with a handler that decides what happens to a missing
 * variable.
 */
#include "zelk/constants/Util.hpp"

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"
#include "zelk/api/daemon/ZelkException.hpp"

namespace zelk::constants {
namespace {

using api::testing::TempFolder;

const std::string kMustStart =
    "YAML header comments must start with `//| ` with a newline separating the `|` and the data on the right";
const std::string kAtStart = "YAML header comments can only occur at the start of the file";

// The name serves both as the file on disk and as the name shown in errors. The final false
// forbids a header in files other than the build file.
std::string header(const TempFolder& dir, const std::string& name, const std::string& content) {
  auto file = dir.file(name, content);
  return Util::readBuildHeader(file, name, false);
}

// The message of the ZelkException that reading the header raises.
std::string headerError(const TempFolder& dir, const std::string& name, const std::string& content) {
  try {
    header(dir, name, content);
  } catch (const api::daemon::ZelkException& e) {
    return *e.message();
  }
  ADD_FAILURE() << "no header error for " << content;
  return "";
}

TEST(BuildHeaderLines, CutsTheLeadingHeaderLines) {
  TempFolder dir;
  // Each leading "//| " is cut and the rest joined by "\n" with none at the end: "//| a: 1\n//| b:
  // 2\n" becomes "a: 1\nb: 2". A bare "//|" gives an empty line, a further blank after the first
  // is kept, and "\r\n" or a lone "\r" ends a line as well. The first other line ends the header.
  struct Case {
    std::string content;
    std::string header;
  } cases[] = {
      {"", ""},
      {"val x = 1\n", ""},
      {"//| a: 1\n//| b: 2\nval x = 1\n", "a: 1\nb: 2"},
      {"//| a: 1", "a: 1"},
      {"//|\n//| a: 1\n", "\na: 1"},
      {"//| \n//| a: 1\n", "\na: 1"},
      {"//|  a: 1\n", " a: 1"},
      {"//| a:\r\n//|   - x\r//| b: 2\n", "a:\n  - x\nb: 2"},
      {"//| a: 1\n// plain comment\n", "a: 1"},
      {"//| a: 1\n\n// //| not at the start of its line\n", "a: 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(header(dir, "build.zelk", c.content), c.header) << c.content;
}

TEST(BuildHeaderLines, YamlFileIsReturnedWhole) {
  TempFolder dir;
  // In a YAML file the marker has no meaning: nothing is cut, and even "//|x" raises no error.
  EXPECT_EQ(header(dir, "build.zelk.yaml", "//| a: 1\nb: 2\n\n//|x\n"), "//| a: 1\nb: 2\n\n//|x\n");
  EXPECT_EQ(header(dir, "build.zelk.yaml", ""), "");
}

TEST(BuildHeaderLines, MisplacedOrMalformedLinesGiveALocatedErrorBlock) {
  TempFolder dir;
  // Each block holds place, offending line, caret and reason. An empty or indented line already
  // ends the header, so a marker after it is misplaced and the report names that later line. A tab
  // after the marker is no substitute for the blank.
  struct Case {
    std::string name;
    std::string content;
    std::string block;
  } cases[] = {
      {"build.zelk", "//| a: 1\n//| b: 2\n//|foo\n", "[error] build.zelk:3:1\n//|foo\n^\n" + kMustStart + "\n"},
      {"build.zelk", "\n//| a: 1\n", "[error] build.zelk:2:1\n//| a: 1\n^\n" + kAtStart + "\n"},
      {"build.zelk", "//| a: 1\nval x = 1\n//| b: 2\n", "[error] build.zelk:3:1\n//| b: 2\n^\n" + kAtStart + "\n"},
      {"build.zelk", " //| a: 1\n//| b: 2\n", "[error] build.zelk:2:1\n//| b: 2\n^\n" + kAtStart + "\n"},
      {"build.zelk", "//|a: 1\n", "[error] build.zelk:1:1\n//|a: 1\n^\n" + kMustStart + "\n"},
      // Four characters are enough to break the rule.
      {"build.zelk", "//|x\n", "[error] build.zelk:1:1\n//|x\n^\n" + kMustStart + "\n"},
      {"build.zelk", "//| a: 1\n//|\t", "[error] build.zelk:2:1\n//|\t\n^\n" + kMustStart + "\n"},
      // The file-name test comes before the position tests.
      {"other.zelk", "val x = 1\n//|x\n",
       "[error] other.zelk:2:1\n//|x\n^\nYAML header can only be defined in the `build.zelk` file, not "
       "`other.zelk`\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(headerError(dir, c.name, c.content), c.block) << c.content;
}

TEST(BuildHeaderLines, NonBuildFileWithoutHeaderOrWhenAllowed) {
  TempFolder dir;
  EXPECT_EQ(header(dir, "other.zelk", "val x = 1\n"), "");
  auto file = dir.file("other.zelk", "//| a: 1\n");
  // With the flag true, the same header that is refused in other files is read normally.
  EXPECT_EQ(Util::readBuildHeader(file, "other.zelk", true), "a: 1");
}

// An unreadable file is a runtime failure carrying the I/O failure, not a user error.
TEST(BuildHeaderLines, UnreadableFileIsARuntimeFailure) {
  TempFolder dir;
  // The three failures are a missing file, invalid UTF-8 (0xC3 opens a two-byte sequence, but 0x28
  // cannot continue it) and a folder in place of the file.
  struct Case {
    std::filesystem::path file;
    std::string message;
  } cases[] = {
      {dir / "build.zelk",
       "java.nio.file.NoSuchFileException: " + (dir / "build.zelk").string() + ": No such file or directory"},
      {dir.file("bad/build.zelk", "//| a: \xC3\x28\n"), "java.nio.charset.MalformedInputException: Input length = 1"},
      {dir.mkdirs("folder/build.zelk"), "java.io.IOException: Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      Util::readBuildHeader(c.file, "build.zelk", false);
      ADD_FAILURE() << c.file;
    } catch (const api::daemon::ZelkException&) {
      ADD_FAILURE() << "a user error for " << c.file;
    } catch (const lang::RuntimeException& e) {
      EXPECT_EQ(e.typeName(), "java.lang.RuntimeException");
      // The wrapper has no words of its own: its message is the text form of its cause.
      EXPECT_EQ(e.message(), c.message);
      ASSERT_TRUE(e.cause());
      EXPECT_EQ(e.cause()->toString(), c.message);
    }
  }
}

TEST(FormatError, PutsTheCaretUnderTheColumn) {
  // Columns count from 1, so column 3 puts two blanks before the caret.
  EXPECT_EQ(Util::formatError("f.zelk", 7, 3, "abcdef", "bad"), "[error] f.zelk:7:3\nabcdef\n  ^\nbad\n");
  EXPECT_EQ(Util::formatError("f.zelk", 1, 1, "x", "bad"), "[error] f.zelk:1:1\nx\n^\nbad\n");
}

TEST(Interpolation, ReplacesReferencesExactly) {
  // The value of D contains "$1" and a backslash, which a regex replacement would interpret; it
  // has to arrive unchanged. E is set but empty, which differs from missing.
  Util::Env env{{"HOME", "/h"}, {"X", "x"}, {"X_1", "one"}, {"D", "a$1\\b"}, {"E", ""}};
  // A name is made of capitals, digits and underscores and is read as long as possible: "$X_1y"
  // takes X_1 and gives "oney". In "$${X}" the first two characters become one dollar sign, and
  // "{X}" is then plain text. What does not form a reference, such as "$1" or "${X", stays as it
  // is.
  struct Case {
    std::string text;
    std::string result;
  } cases[] = {
      {"a$$b", "a$b"},
      {"${$}", "$"},
      {"$${X}", "${X}"},
      {"$HOME/x", "/h/x"},
      {"${HOME}/x", "/h/x"},
      {"$home", "$home"},
      {"${home}", "${home}"},
      {"$1", "$1"},
      {"end$", "end$"},
      {"${X", "${X"},
      {"${$X}", "${x}"},
      {"$ X", "$ X"},
      {"$Xy", "xy"},
      {"$X_1y", "oney"},
      {"${X}_1", "x_1"},
      {"$D", "a$1\\b"},
      {"[$E]", "[]"},
      {"$X$X", "xx"},
      {"no references", "no references"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Util::interpolateEnvVars(c.text, env, &Util::throwMissingEnvVar), c.result) << c.text;
}

TEST(Interpolation, MissingVariableFailsNamingIt) {
  Util::Env env{{"HOME", "/h"}};
  for (std::string text : {"$HOME/$MISSING", "${MISSING}", "$MISSING_2x"}) {
    // The name ends before the lower-case x, so "$MISSING_2x" has to report MISSING_2.
    std::string name = text.find("_2") != std::string::npos ? "MISSING_2" : "MISSING";
    try {
      Util::interpolateEnvVars(text, env, &Util::throwMissingEnvVar);
      ADD_FAILURE() << text;
    } catch (const lang::IllegalArgumentException& e) {
      EXPECT_EQ(e.message(), "Cannot interpolate missing env var '" + name + "'");
    }
  }
}

TEST(Interpolation, HandlerThatReturnsContributesItsText) {
  // A handler need not throw: what it returns takes the place of the reference.
  auto handler = [](const std::string& name) { return "<" + name + ">"; };
  EXPECT_EQ(Util::interpolateEnvVars("a${B}c$D", {}, handler), "a<B>c<D>");
}

}  // namespace
}  // namespace zelk::constants

namespace zelk::constants {
namespace {

TEST(ConstantsUtil, PlatformFlags) {
  EXPECT_FALSE(Util::isWindows());  // the tests run on Linux
}

}  // namespace
}  // namespace zelk::constants
