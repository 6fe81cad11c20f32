/*
 * Checks how the output directory follows from the mode, the environment map and the build header.
 * The main table calls resolve on a temporary workspace and then outDir with the same input, so
 * both must agree. Where a case must be decided without the header, the header is one that fails
 * to read, and a needless read shows up as an exception. The other tests cover the choice of
 * header file, the two kinds of header failure and the order and names of the modes.
 */
#include "zelk/internal/OutputDirectoryLayout.hpp"

#include <gtest/gtest.h>

#include "base/json/Errors.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/api/daemon/ZelkException.hpp"

namespace zelk::internal {
namespace {

using api::testing::TempFolder;
using constants::OutFolderMode;
using Env = OutputDirectoryLayout::Env;

const std::string kTrueHeader = "//| zelk-separate-bsp-output-dir: true\n";
// A header that fails to read: any test that reads it fails.
const std::string kBrokenHeader = "//|broken\n";

TEST(OutputDirectoryLayout, RegularOutDir) {
  EXPECT_EQ(OutputDirectoryLayout::regularOutDir({}), "out");
  EXPECT_EQ(OutputDirectoryLayout::regularOutDir({{"ZELK_OUTPUT_DIR", "o2"}}), "o2");
  // A variable that is set but empty counts as set, so the default does not step in.
  EXPECT_EQ(OutputDirectoryLayout::regularOutDir({{"ZELK_OUTPUT_DIR", ""}}), "");
}

// In BSP mode ZELK_BSP_OUTPUT_DIR decides first, then ZELK_NO_SEPARATE_BSP_OUTPUT_DIR if it is
// exactly 1, and the header last. The regular directory is worked out independently: with
// ZELK_OUTPUT_DIR set to o2 and a header that asks, the results are .bsp/out and o2.
TEST(OutputDirectoryLayout, ResolvesByModeEnvironmentAndHeader) {
  struct Case {
    const char* what;
    OutFolderMode mode;
    Env env;
    std::string header;
    std::string outDir;
    std::string regularOutDir;
    // Set where the header led to .bsp/out; resolve then reports that choice in the environment it
    // returns.
    bool addsBspVariable;
  } cases[] = {
      {"regular mode reads no header",
       OutFolderMode::REGULAR,
       {{"ZELK_BSP_OUTPUT_DIR", "/b"}},
       kBrokenHeader,
       "out",
       "out",
       false},
      {"the variable wins",
       OutFolderMode::BSP,
       {{"ZELK_BSP_OUTPUT_DIR", "/abs/./b"}, {"ZELK_NO_SEPARATE_BSP_OUTPUT_DIR", "1"}},
       kBrokenHeader,
       "/abs/./b",
       "out",
       false},
      {"the empty variable names the workspace",
       OutFolderMode::BSP,
       {{"ZELK_BSP_OUTPUT_DIR", ""}},
       kBrokenHeader,
       "",
       "out",
       false},
      {"exactly 1 switches the header off",
       OutFolderMode::BSP,
       {{"ZELK_NO_SEPARATE_BSP_OUTPUT_DIR", "1"}},
       kBrokenHeader,
       "out",
       "out",
       false},
      {"true does not switch it off",
       OutFolderMode::BSP,
       {{"ZELK_NO_SEPARATE_BSP_OUTPUT_DIR", "true"}},
       kTrueHeader,
       ".bsp/out",
       "out",
       true},
      {"01 does not",
       OutFolderMode::BSP,
       {{"ZELK_NO_SEPARATE_BSP_OUTPUT_DIR", "01"}},
       kTrueHeader,
       ".bsp/out",
       "out",
       true},
      {"1 and a blank does not",
       OutFolderMode::BSP,
       {{"ZELK_NO_SEPARATE_BSP_OUTPUT_DIR", "1 "}},
       kTrueHeader,
       ".bsp/out",
       "out",
       true},
      {"the header asks", OutFolderMode::BSP, {}, kTrueHeader, ".bsp/out", "out", true},
      {"the header asks, another regular dir",
       OutFolderMode::BSP,
       {{"ZELK_OUTPUT_DIR", "o2"}},
       kTrueHeader,
       ".bsp/out",
       "o2",
       true},
      {"the header does not ask",
       OutFolderMode::BSP,
       {},
       "//| zelk-separate-bsp-output-dir: false\n",
       "out",
       "out",
       false},
      {"no build file", OutFolderMode::BSP, {}, "", "out", "out", false},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps the build file of one out of the next. An empty header
    // means that no file is written.
    TempFolder dir;
    if (!c.header.empty()) dir.file("build.zelk", c.header);
    OutputDirectoryLayout::Resolved resolved = OutputDirectoryLayout::resolve(c.mode, dir.root(), c.env);
    EXPECT_EQ(resolved.outDir, c.outDir) << c.what;
    EXPECT_EQ(resolved.regularOutDir, c.regularOutDir) << c.what;
    // The whole map is compared, so a lost or an extra variable fails the case as well.
    Env expected = c.env;
    if (c.addsBspVariable) expected["ZELK_BSP_OUTPUT_DIR"] = ".bsp/out";
    EXPECT_EQ(resolved.effectiveEnv, expected) << c.what;
    EXPECT_EQ(OutputDirectoryLayout::outDir(c.mode, dir.root(), c.env), c.outDir) << c.what;
  }
}

TEST(OutputDirectoryLayout, YamlHeaderHidesBuildZelk) {
  TempFolder dir;
  // This file lacks the key, yet build.zelk is not asked: what decides is which file exists, not
  // which one holds the key.
  dir.file("build.zelk.yaml", "other: 1\n");
  dir.file("build.zelk", kTrueHeader);
  EXPECT_FALSE(OutputDirectoryLayout::separateBspOutputDirFromHeader(dir.root()));
  EXPECT_EQ(OutputDirectoryLayout::resolve(OutFolderMode::BSP, dir.root(), {}).outDir, "out");
  EXPECT_EQ(OutputDirectoryLayout::bspOutOverride(dir.root(), {}), std::nullopt);
}

TEST(OutputDirectoryLayout, BrokenHeaderFailsWhereItIsRead) {
  TempFolder dir;
  dir.file("build.zelk", kBrokenHeader);
  EXPECT_THROW(OutputDirectoryLayout::resolve(OutFolderMode::BSP, dir.root(), {}), api::daemon::ZelkException);
  // This header replaces the broken one and reads well, but yes is not accepted as a boolean, so
  // the failure now comes from decoding the value and has another type.
  dir.file("build.zelk", "//| zelk-separate-bsp-output-dir: yes\n");
  EXPECT_THROW(OutputDirectoryLayout::resolve(OutFolderMode::BSP, dir.root(), {}), json::TraceException);
}

TEST(OutputDirectoryLayout, ModesInOrder) {
  auto values = constants::OutFolderModes::values();
  EXPECT_EQ(values[0], OutFolderMode::REGULAR);
  EXPECT_EQ(values[1], OutFolderMode::BSP);
  EXPECT_EQ(constants::OutFolderModes::lowerName(OutFolderMode::BSP), "bsp");
  EXPECT_EQ(constants::OutFolderModes::lowerName(OutFolderMode::REGULAR), "regular");
}

}  // namespace
}  // namespace zelk::internal
