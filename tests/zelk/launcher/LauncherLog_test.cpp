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

std::string readText(const fs::path& file) { return zelk::toolbox::readWholeFile(file).value_or(""); }

// The messages of the log's records, without their time stamps.
std::vector<std::string> messages(const fs::path& file) {
  std::vector<std::string> out;
  std::stringstream lines(readText(file));
  for (std::string line; std::getline(lines, line);) {
    static const std::regex kStamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ ");
    EXPECT_TRUE(std::regex_match(line.substr(0, 21), kStamp)) << line;
    out.push_back(line.substr(21));
  }
  return out;
}

// "0" to "<count - 1>", `times` over, then `last` when given.
std::vector<std::string> numbered(int count, int times, const std::string& last = "") {
  std::vector<std::string> out;
  for (int time = 0; time < times; ++time)
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(i));
  if (!last.empty()) out.push_back(last);
  return out;
}

TEST(LauncherLog, RepeatsAreWrittenAsCounts) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    Lines in;
    Lines out;
  } cases[] = {
      {"no repeats", {"a", "b", "c"}, {"a", "b", "c"}},
      {"one line again", {"a", "a", "a", "b"}, {"a", "... repeated 2 times", "b"}},
      {"a cycle",
       {"x", "a", "b", "c", "a", "b", "c", "a", "b", "c", "y"},
       {"x", "a", "b", "c", "... the last 3 lines repeated 2 times", "y"}},
      {"a cycle cut short",
       {"a", "b", "a", "b", "a", "y"},
       {"a", "b", "... the last 2 lines repeated 1 times", "a", "y"}},
      {"a cycle that was not one", {"a", "b", "a", "y"}, {"a", "b", "a", "y"}},
      {"counted at the end", {"a", "a"}, {"a", "... repeated 1 times"}},
      {"after a count, afresh",
       {"a", "a", "b", "a", "a"},
       {"a", "... repeated 1 times", "b", "a", "... repeated 1 times"}},
      // The count is no line of a cycle, and what came before it is none either.
      {"a cycle after a count",
       {"a", "a", "b", "a", "b", "a"},
       {"a", "... repeated 1 times", "b", "a", "... the last 2 lines repeated 1 times"}},
      {"the longest cycle", numbered(16, 2), numbered(16, 1, "... the last 16 lines repeated 1 times")},
      {"longer than the longest cycle", numbered(17, 2), numbered(17, 2)},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    fs::path file = dir / "out/zelk-launcher/log";
    {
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

// Numbered messages of about 1 KiB: none repeats another.
std::string kilobyteMessage(int i) { return std::to_string(i) + " " + std::string(1000, 'k'); }

TEST(LauncherLog, PassingTheBoundWithinOneRunStartsAfresh) {
  TempFolder dir;
  fs::path file = dir / "log";
  std::vector<std::string> all;
  {
    LauncherLog log(file);
    for (int i = 0; all.size() * 1000 < LauncherLog::kRotateBytes * 5 / 4; ++i) {
      all.push_back(kilobyteMessage(i));
      log.append(all.back());
    }
  }
  std::vector<std::string> kept = messages(fs::path(file.string() + ".1"));
  ASSERT_FALSE(kept.empty()) << "no log.1";
  EXPECT_GE(fs::file_size(file.string() + ".1"), LauncherLog::kRotateBytes);
  EXPECT_LT(fs::file_size(file.string() + ".1"), LauncherLog::kRotateBytes + 2000);
  for (const std::string& message : messages(file)) kept.push_back(message);
  EXPECT_TRUE(kept == all) << "every record, in order";
}

TEST(LauncherLog, AHugeMessageKeepsItsFirstAndLastLines) {
  std::string chain;
  for (int i = 0; i < 200000; ++i)
    chain += "Caused by: zelk.api.daemon.Result$SerializedException: link " + std::to_string(i) + "\n";
  ASSERT_GT(chain.size(), 3 * LauncherLog::kRotateBytes);
  TempFolder dir;
  const std::string earlier = std::string(LauncherLog::kRotateBytes - 100, 'x') + "\n";  // just below the bound
  fs::path file = dir.file("log", earlier);
  LauncherLog(file).append(chain);
  std::string text = readText(file);
  EXPECT_LT(text.size(), 2 * LauncherLog::kRotateBytes) << "one record never takes the log past twice its bound";
  std::string record = text.substr(earlier.size() + 21);
  EXPECT_THAT(record, ::testing::StartsWith("Caused by: zelk.api.daemon.Result$SerializedException: link 0\n"));
  EXPECT_THAT(record, ::testing::EndsWith("\nCaused by: zelk.api.daemon.Result$SerializedException: link 199999\n\n"));
  std::smatch cut;
  ASSERT_TRUE(std::regex_search(record, cut, std::regex("\n\\.\\.\\. (\\d+) bytes left out\n")));
  EXPECT_EQ(record.size() - cut.length(0) + 1 + std::stoul(cut[1]), chain.size() + 1) << "the count is what was cut";
}

TEST(LauncherLog, AHugeMessageIsCutBetweenCharacters) {
  std::string characters;
  for (size_t i = 0; i < LauncherLog::kLongestMessage / 2 + 10; ++i) characters += "\xc3\xa9";
  // The head's cut falls inside a character in one, the tail's in the other.
  for (const std::string& message : {"x" + characters, characters + "x"}) {
    TempFolder dir;
    LauncherLog(dir / "log").append(message);
    std::string text = readText(dir / "log");
    EXPECT_THAT(text, ::testing::HasSubstr(" bytes left out\n"));
    size_t broken = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      if ((text[at] & 0x80) == 0) continue;
      if (text.compare(at, 2, "\xc3\xa9") == 0)
        ++at;
      else
        ++broken;
    }
    EXPECT_EQ(broken, 0u);
  }
}

TEST(LauncherLog, ADeletedLogIsOpenedAfresh) {
  TempFolder dir;
  fs::path file = dir / "zelk-launcher/log";
  LauncherLog log(file);
  log.append("one");
  fs::remove_all(dir / "zelk-launcher");
  log.append("two");
  EXPECT_EQ(messages(file), std::vector<std::string>{"two"});
}

// Two logs of one path, as two launchers hold them: the one whose file
// another has moved away opens the path again and moves nothing.
TEST(LauncherLog, OnlyTheHolderOfTheNamedFileMovesIt) {
  TempFolder dir;
  std::string earlier(LauncherLog::kRotateBytes - 10, 'e');
  fs::path file = dir.file("log", earlier + "\n");
  fs::path moved = file.string() + ".1";
  LauncherLog sleeper(file), other(file);
  sleeper.append("sleeper 1");  // passes the bound
  other.append("other 1");      // finds it past the bound and moves it
  sleeper.append("sleeper 2");
  other.append("other 2");
  EXPECT_EQ(readText(moved).substr(0, earlier.size() + 1), earlier + "\n");
  EXPECT_THAT(readText(moved), ::testing::EndsWith(" sleeper 1\n"));
  EXPECT_EQ(messages(file), (std::vector<std::string>{"other 1", "sleeper 2", "other 2"}));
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
