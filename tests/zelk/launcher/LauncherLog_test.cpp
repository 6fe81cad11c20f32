/*
 * Tests how the launcher's log file is written: repeated messages are folded into counts, an
 * existing file is appended to or moved aside by size, and a folder that cannot be made raises an
 * error. Each test writes through LauncherLog into a temporary folder and then reads the file from
 * disk. The log object has to be destroyed before the file is read, because a pending count may
 * come out only then.
 */
#include "zelk/launcher/LauncherLog.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Files.hpp"
#include "zelk/api/TempFolder.hpp"

namespace zelk::launcher {
namespace {

using api::testing::TempFolder;
namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  return zelk::toolbox::readWholeFile(file).value_or("");
}

// The messages of the log's records, without their time stamps.
std::vector<std::string> messages(const fs::path& file) {
  std::vector<std::string> out;
  std::stringstream lines(readText(file));
  for (std::string line; std::getline(lines, line);) {
    // The stamp takes 20 characters and a space, so the message starts at index 21. A shorter line
    // fails this check, and the substr(21) below then throws.
    EXPECT_TRUE(std::regex_match(line.substr(0, 21), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "))) << line;
    out.push_back(line.substr(21));
  }
  return out;
}

TEST(LauncherLog, RepeatsAreWrittenAsCounts) {
  using Lines = std::vector<std::string>;
  // In "a cycle cut short" (a b a b a y), the second "a b" becomes a count of 1. The fifth message
  // could have begun another round, so when "y" breaks the pattern that "a" is written out in
  // full.
  struct Case {
    const char* what;
    Lines in;
    Lines out;
  } cases[] = {
      {"no repeats", {"a", "b", "c"}, {"a", "b", "c"}},
      {"one line again", {"a", "a", "a", "b"}, {"a", "... repeated 2 times", "b"}},
      {"a cycle", {"x", "a", "b", "c", "a", "b", "c", "a", "b", "c", "y"},
       {"x", "a", "b", "c", "... the last 3 lines repeated 2 times", "y"}},
      {"a cycle cut short", {"a", "b", "a", "b", "a", "y"}, {"a", "b", "... the last 2 lines repeated 1 times", "a", "y"}},
      {"a cycle that was not one", {"a", "b", "a", "y"}, {"a", "b", "a", "y"}},
      {"counted at the end", {"a", "a"}, {"a", "... repeated 1 times"}},
      {"after a count, afresh", {"a", "a", "b", "a", "a"}, {"a", "... repeated 1 times", "b", "a", "... repeated 1 times"}},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    fs::path file = dir / "out/zelk-launcher/log";
    {
      // The inner scope ends the log's life before the file is read. The case {"a", "a"} depends
      // on it: no later message arrives to force the count out.
      LauncherLog log(file);
      for (const std::string& message : c.in) log.append(message);
    }
    EXPECT_EQ(messages(file), c.out) << c.what;
  }
}

TEST(LauncherLog, AppendsToWhatIsThereAndStartsAfreshPastItsBound) {
  TempFolder dir;
  fs::path file = dir.file("log", "earlier\n");
  LauncherLog(file).append("one");
  EXPECT_THAT(readText(file), ::testing::StartsWith("earlier\n"));
  EXPECT_THAT(readText(file), ::testing::EndsWith(" one\n"));

  // A file of exactly kRotateBytes is already moved to "log.1", replacing the "oldest" content
  // there, and the new log holds "two" alone.
  std::string big(LauncherLog::kRotateBytes, 'x');
  dir.file("log", big);
  dir.file("log.1", "oldest\n");
  LauncherLog(file).append("two");
  EXPECT_EQ(readText(fs::path(file.string() + ".1")), big);
  EXPECT_EQ(messages(file), std::vector<std::string>{"two"});
}

TEST(LauncherLog, AFolderThatCannotBeMadeFails) {
  TempFolder dir;
  dir.file("out", "a file where a folder belongs");
  // Construction stands outside EXPECT_THROW, so the error has to come from the first append, not
  // from the constructor.
  LauncherLog log(dir / "out/zelk-launcher/log");
  EXPECT_THROW(log.append("x"), zelk::lang::IOException);
}

}  // namespace
}  // namespace zelk::launcher
