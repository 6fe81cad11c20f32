#include "platform/RegularFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "zelk/api/TempFolder.hpp"

namespace platform {
namespace {

using zelk::api::testing::TempFolder;

// What is not there, or is no regular file, is absent; a regular file past
// the limit is there and unread, so that a caller does not take it for
// missing and look elsewhere.
TEST(RegularFile, AReadTellsAMissingFileFromOneThatCannotBeRead) {
  TempFolder tmp;
  tmp.file("small", "abc");
  tmp.file("large", std::string(11, 'x'));
  tmp.file("empty");
  tmp.mkdirs("folder");
  tmp.link("dangling", tmp / "nowhere");
  tmp.link("linked", tmp / "small");
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool absent;
    std::optional<std::string> content;
  };
  for (const Case& c : {Case{"small", false, "abc"}, Case{"linked", false, "abc"}, Case{"empty", false, ""},
                        Case{"large", false, std::nullopt}, Case{"missing", true, std::nullopt},
                        Case{"small/below", true, std::nullopt}, Case{"folder", true, std::nullopt},
                        Case{"dangling", true, std::nullopt}, Case{"pipe", true, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    RegularFileRead read = readRegularFileIfPresent((tmp / c.name).string(), 10);
    EXPECT_EQ(read.absent, c.absent);
    ASSERT_EQ(read.file.has_value(), c.content.has_value());
    if (read.file) {
      EXPECT_EQ(read.file->content, *c.content);
      EXPECT_EQ(read.file->modified, regularFileModified((tmp / c.name).string()));
    }
    EXPECT_EQ(readRegularFile((tmp / c.name).string(), 10).has_value(), c.content.has_value());
  }
}

TEST(RegularFile, AHeadIsAsLongAsAskedOrTheWholeShorterFile) {
  TempFolder tmp;
  tmp.file("long", "PK\x03\x04 and more");
  tmp.file("short", "PK");
  tmp.mkdirs("folder");
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(readFileHead((tmp / "long").string(), 4), std::string("PK\x03\x04"));
  EXPECT_EQ(readFileHead((tmp / "short").string(), 4), "PK");
  EXPECT_EQ(readFileHead((tmp / "missing").string(), 4), std::nullopt);
  EXPECT_EQ(readFileHead((tmp / "folder").string(), 4), std::nullopt);
  EXPECT_EQ(readFileHead((tmp / "pipe").string(), 4), "");  // no writer: not waited on
}

}  // namespace
}  // namespace platform
