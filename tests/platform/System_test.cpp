#include "platform/System.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "zelk/api/TempFolder.hpp"

extern char** environ;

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
      {real.string(), real.string()},  {(link / "w").string(), (link / "w").string()},
      {other.string(), real.string()}, {(tmp / "real/./w").string(), real.string()},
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

namespace platform {
namespace {

// The process environment as the snapshot reads it: the first of repeated
// names counts and an entry without "=" none; the snapshot stays the same
// object while every entry stays as it was, and any change to one, in place
// included, gives a new one.
TEST(System, EnvironmentSnapshotFollowsEveryEntry) {
  char first[] = "ZELK_SNAPSHOT_A=1";
  char repeated[] = "ZELK_SNAPSHOT_A=2";
  char bare[] = "ZELK_SNAPSHOT_BARE";
  char other[] = "ZELK_SNAPSHOT_B=x";
  char* entries[] = {first, repeated, bare, other, nullptr};
  char** kept = environ;
  environ = entries;
  auto taken = environmentSnapshot();
  EXPECT_EQ(*taken, (Environment{{"ZELK_SNAPSHOT_A", "1"}, {"ZELK_SNAPSHOT_B", "x"}}));
  EXPECT_EQ(environment(), *taken);
  EXPECT_EQ(environmentSnapshot(), taken);
  std::vector<std::shared_ptr<const Environment>> seen{taken};
  for (char* changed : {first + 16, repeated + 16, bare + 17, other + 16}) {
    char was = *changed;
    *changed = 'z';
    seen.push_back(environmentSnapshot());
    *changed = was;
    seen.push_back(environmentSnapshot());
  }
  entries[3] = nullptr;
  seen.push_back(environmentSnapshot());
  environ = kept;
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << i;
  EXPECT_EQ(seen[2]->at("ZELK_SNAPSHOT_A"), "1");
  EXPECT_EQ(seen[1]->at("ZELK_SNAPSHOT_A"), "z");
  EXPECT_FALSE(seen.back()->contains("ZELK_SNAPSHOT_B"));
  EXPECT_NE(environmentSnapshot(), seen.back());
}

}  // namespace
}  // namespace platform
