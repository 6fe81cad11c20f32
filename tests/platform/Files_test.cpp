/*
 * Checks reading files whole through a descriptor, and how failures to open or read are reported.
 */
#include "platform/Files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "base/lang/Throwable.hpp"
#include "zelk/api/TempFolder.hpp"

namespace platform {
namespace {

using zelk::api::testing::TempFolder;

TEST(Files, ReadsWholeFilesOfAnySize) {
  TempFolder tmp;
  // The sizes lie on and around 8192, and the larger contents hold every byte value, zero
  // included.
  for (size_t size : {0, 1, 8191, 8192, 8193, 100000}) {
    std::string content;
    for (size_t i = 0; i < size; ++i) content += static_cast<char>(i * 7);
    auto file = tmp.file("f" + std::to_string(size), content);
    Descriptor in = openForReading(file);
    ASSERT_TRUE(in);
    EXPECT_EQ(readToEnd(in.get()), content) << size;
  }
}

TEST(Files, OpeningOrReadingFailsWithTheSystemsReason) {
  TempFolder tmp;
  // Cleared so that a stale ENOENT cannot satisfy the check below.
  errno = 0;
  EXPECT_FALSE(openForReading(tmp / "missing"));
  EXPECT_EQ(errno, ENOENT);
  // A folder can be opened for reading; the failure comes only with the read, as EISDIR.
  Descriptor folder = openForReading(tmp.mkdirs("folder"));
  ASSERT_TRUE(folder);
  try {
    readToEnd(folder.get());
    ADD_FAILURE() << "a folder was read";
  } catch (const zelk::lang::IOException& e) {
    EXPECT_EQ(e.message(), std::string(std::strerror(EISDIR)));
  }
}

}  // namespace
}  // namespace platform
