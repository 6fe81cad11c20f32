#include "zelk/launcher/JLineNativeLoader.hpp"

#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Resources.hpp"
#include "platform/SystemProperties.hpp"

namespace zelk::launcher {
namespace {

namespace fs = std::filesystem;

// The map is captured by value because the returned function outlives the parameter. An unset name
// gives nullopt, which differs from a variable set to an empty string.
JLineNativeLoader::Getenv envOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the result can be compared directly only where at most one
// file is expected.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
  return files;
}

TEST(JLineNativeLoader, CachePaths) {
  struct Case {
    std::string os, arch;
    std::map<std::string, std::string> env;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{
           {"Linux", "amd64", {}, "/home/u/.cache/zelk/jline/3.29.0/Linux/x86_64/libjlinenative.so"},
           {"Linux",
            "amd64",
            {{"XDG_CACHE_HOME", "/tmp/c"}},
            "/tmp/c/zelk/jline/3.29.0/Linux/x86_64/libjlinenative.so"},
           {"Linux", "aarch64", {}, "/home/u/.cache/zelk/jline/3.29.0/Linux/arm64/libjlinenative.so"},
           {"Mac OS X", "x86_64", {}, "/home/u/.cache/zelk/jline/3.29.0/Mac/x86_64/libjlinenative.jnilib"},
           {"Windows 11",
            "amd64",
            {{"UserProfile", "/users/u"}, {"XDG_CACHE_HOME", "/tmp/c"}},
            "/users/u/.cache/zelk/jline/3.29.0/Windows/x86_64/jlinenative.dll"},
           {"FreeBSD", "i386", {}, "/home/u/.cache/zelk/jline/3.29.0/FreeBSD/x86/libjlinenative.so"},
       }) {
    JLineNativeLoader loader("3.29.0", c.os, c.arch, "/home/u", envOf(c.env));
    EXPECT_EQ(loader.libraryFile(), c.file);
    EXPECT_EQ(loader.versionFolder(), fs::path(c.file).parent_path().parent_path().parent_path());
  }
  JLineNativeLoader linux("3.29.0", "Linux", "amd64", "/home/u", envOf({}));
  EXPECT_EQ(linux.versionFolder(), "/home/u/.cache/zelk/jline/3.29.0");
  EXPECT_EQ(linux.resourceName(), "org/jline/nativ/Linux/x86_64/libjlinenative.so");
}

TEST(JLineNativeLoader, CacheVariablesMustBeAbsolute) {
  for (auto env :
       std::vector<std::map<std::string, std::string>>{{{"XDG_CACHE_HOME", "rel"}}, {{"XDG_CACHE_HOME", ""}}})
    EXPECT_THROW(JLineNativeLoader("3.29.0", "Linux", "amd64", "/home/u", envOf(env)), lang::IllegalArgumentException);
  EXPECT_THROW(JLineNativeLoader("3.29.0", "Windows 10", "amd64", "/home/u", envOf({})),
               lang::IllegalArgumentException);
}

TEST(JLineNativeLoader, InstallsTheEmbeddedLibraryAndNeverReplaces) {
  api::testing::TempFolder tmp;
  fs::path cache = tmp.mkdirs("install");
  JLineNativeLoader loader("3.29.0", "Linux", "amd64", "/home/u", envOf({{"XDG_CACHE_HOME", cache.string()}}));
  auto resource = toolbox::Resources::find(loader.resourceName());
  ASSERT_TRUE(resource);
  loader.loadSlow();
  EXPECT_EQ(contents(loader.libraryFile()), std::string(*resource));
  // The library must be the only entry, so no temporary file may stay behind.
  EXPECT_EQ(filesIn(loader.libraryFile().parent_path()), std::vector<fs::path>{"libjlinenative.so"});

  // The changed content shows whether the second call writes: a file that exists is kept, whatever
  // it holds. loadSlow does not throw on it either, so it only installs and does not load.
  std::ofstream(loader.libraryFile(), std::ios::trunc) << "someone else's";
  loader.loadSlow();
  EXPECT_EQ(contents(loader.libraryFile()), "someone else's");
  EXPECT_EQ(filesIn(loader.libraryFile().parent_path()).size(), 1u);
}

TEST(JLineNativeLoader, ConcurrentInstallsLeaveOneWholeCopy) {
  api::testing::TempFolder tmp;
  fs::path cache = tmp.mkdirs("concurrent");
  JLineNativeLoader loader("3.29.0", "Linux", "amd64", "/home/u", envOf({{"XDG_CACHE_HOME", cache.string()}}));
  std::vector<std::thread> installers;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i)
    installers.emplace_back([&] {
      // An exception that left the thread function would terminate the whole test process, so
      // failures are counted instead.
      try {
        loader.loadSlow();
      } catch (...) {
        ++failures;
      }
    });
  for (auto& t : installers) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(contents(loader.libraryFile()), std::string(*toolbox::Resources::find(loader.resourceName())));
  EXPECT_EQ(filesIn(loader.libraryFile().parent_path()), std::vector<fs::path>{"libjlinenative.so"});
}

TEST(JLineNativeLoader, NoResourceForTheSystem) {
  api::testing::TempFolder tmp;
  fs::path cache = tmp.mkdirs("none");
  JLineNativeLoader loader("3.29.0", "FreeBSD", "x86", "/home/u", envOf({{"XDG_CACHE_HOME", cache.string()}}));
  EXPECT_THROW(loader.loadSlow(), lang::IOException);
  // The folder is created before the resource is found to be missing, and nothing may be left in
  // it. is_empty would throw if the folder did not exist.
  EXPECT_TRUE(fs::is_empty(loader.libraryFile().parent_path()));
}

TEST(JLineNativeLoader, LoadsOncePerProcessAndLeavesABrokenFileAlone) {
  api::testing::TempFolder tmp;
  // A library loaded earlier in this process would make the expected failure below impossible.
  if (JLineNativeLoader::initialized()) GTEST_SKIP() << "loaded earlier in this process";
  fs::path broken = tmp.mkdirs("broken");
  ::setenv("XDG_CACHE_HOME", broken.c_str(), 1);
  // This constructor reads the real environment, so it must come after the variable is set.
  JLineNativeLoader brokenLoader("3.29.0");
  fs::create_directories(brokenLoader.libraryFile().parent_path());
  std::ofstream(brokenLoader.libraryFile()) << "truncated";
  EXPECT_THROW(JLineNativeLoader::doInitJLineNative(), lang::UnsatisfiedLinkError);
  // A failed load must not count as done, or the attempt with the good folder below would be
  // skipped.
  EXPECT_FALSE(JLineNativeLoader::initialized());
  EXPECT_EQ(contents(brokenLoader.libraryFile()), "truncated");

  fs::path good = tmp.mkdirs("good");
  ::setenv("XDG_CACHE_HOME", good.c_str(), 1);
  JLineNativeLoader::doInitJLineNative();
  EXPECT_TRUE(JLineNativeLoader::initialized());
  JLineNativeLoader goodLoader("3.29.0");
  EXPECT_TRUE(fs::exists(goodLoader.libraryFile()));
  // The folder and the file name are published as separate properties.
  EXPECT_EQ(platform::SystemProperties::get("library.jline.path"), goodLoader.versionFolder().string());
  EXPECT_EQ(platform::SystemProperties::get("library.jline.name"), "libjlinenative.so");
  // With the file gone, a repeated install would show, because it would put the file back.
  fs::remove(goodLoader.libraryFile());
  JLineNativeLoader::doInitJLineNative();  // a second call does nothing
  EXPECT_FALSE(fs::exists(goodLoader.libraryFile()));
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace zelk::launcher
