/*
 * Writes files into a uniquely named temporary folder and checks that readWholeFile tells an empty
 * file from one it cannot open.
 */
#include "base/toolbox/Files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/toolbox/Uuid.hpp"

namespace zelk::toolbox {
namespace {

namespace fs = std::filesystem;

TEST(Files, ReadsWholeFilesAndNothingOfWhatCannotBeOpened) {
  fs::path dir = fs::temp_directory_path() / ("zelk-files-" + Uuid::random().text());
  fs::create_directories(dir);
  // The explicit length keeps the NUL and the b after it, which a plain C string would lose.
  std::string bytes("a\r\n\0b", 5);
  bytes += std::string(100000, 'x');
  std::ofstream(dir / "some", std::ios::binary) << bytes;
  std::ofstream(dir / "empty", std::ios::binary);
  EXPECT_EQ(readWholeFile(dir / "some"), bytes);
  EXPECT_EQ(readWholeFile(dir / "empty"), "");
  EXPECT_EQ(readWholeFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(readWholeFile(dir / "some" / "below"), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelk::toolbox
