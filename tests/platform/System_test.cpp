#include "platform/System.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "zelk/api/TempFolder.hpp"

namespace platform {
namespace {

using zelk::api::testing::TempFolder;

// $PWD is the working directory when it names that folder, through links
// included; otherwise the system's own path of it counts.
TEST(System, CurrentDirectoryKeepsThePwdThatNamesIt) {
  TempFolder tmp;
  auto real = tmp.mkdirs("real/w");
  auto link = tmp.link("link", tmp / "real");
  auto other = tmp.mkdirs("other");
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(real);
  const std::pair<std::string, std::string> cases[] = {
      {real.string(), real.string()},
      {(link / "w").string(), (link / "w").string()},
      {other.string(), real.string()},
      {(tmp / "real/./w").string(), real.string()},
      {"relative", real.string()},
  };
  for (const auto& [pwd, expected] : cases) {
    ::setenv("PWD", pwd.c_str(), 1);
    EXPECT_EQ(currentDirectory(), expected) << pwd;
  }
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace platform
