#include "zelk/api/internal/PathAliasing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/lang/Throwable.hpp"
#include "zelk/api/TempFolder.hpp"

namespace zelk::api::internal {
namespace {

namespace fs = std::filesystem;
using Path = fs::path;
using testing::TempFolder;

// Clears the two output variables for a test and restores them afterwards.
class PathAliasingTest : public ::testing::Test {
 protected:
  // The value is copied before unsetenv, because the pointer from getenv may not outlive that
  // call. An empty optional records that the variable was not set at all, so that TearDown can
  // tell the two states apart.
  void SetUp() override {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  // saved and names share their indices. The loop runs over saved, so a variable that SetUp did
  // not reach is left as it is.
  void TearDown() override {
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i])
        setenv(names[i], saved[i]->c_str(), 1);
      else
        unsetenv(names[i]);
    }
  }
  static void set(const char* name, const char* value) { setenv(name, value, 1); }

  // Expected texts contain the home folder, so a test that checks them has to run inside this
  // block instead of relying on the home of the machine.
  template <class F>
  static auto withHome(const Path& home, F&& block) {
    return PathAliasing::homeFolder0().withValue(home, std::forward<F>(block));
  }

  static constexpr const char* names[] = {"ZELK_OUTPUT_DIR", "ZELK_BSP_OUTPUT_DIR"};
  std::vector<std::optional<std::string>> saved;
};

const Path ws = "/home/u/ws";

std::string prefixText(const Path& cwd) {
  auto prefix = PathAliasing::aliasPrefixForCwd(cwd, ws);
  return prefix ? prefix->toString() : "<none>";
}

TEST_F(PathAliasingTest, OutputRootsDeepestFirstWithoutRepeats) {
  using Roots = std::vector<Path>;
  // Deeper roots come first: .bsp/out has one name more than out.
  EXPECT_EQ(PathAliasing::outputRoots(ws), (Roots{"/home/u/ws/.bsp/out", "/home/u/ws/out"}));
  EXPECT_EQ(PathAliasing::regularOutputRoot(ws), "/home/u/ws/out");
  set("ZELK_OUTPUT_DIR", "");
  EXPECT_EQ(PathAliasing::outputRoots(ws), (Roots{"/home/u/ws/.bsp/out", "/home/u/ws/out"}));
  EXPECT_EQ(PathAliasing::regularOutputRoot(ws), "/home/u/ws/out");
  set("ZELK_BSP_OUTPUT_DIR", "out");
  // The BSP variable now names the same folder as the regular default, which is listed once;
  // .bsp/out stays in the list although the variable points elsewhere.
  EXPECT_EQ(PathAliasing::outputRoots(ws), (Roots{"/home/u/ws/.bsp/out", "/home/u/ws/out"}));
  unsetenv("ZELK_BSP_OUTPUT_DIR");
  set("ZELK_OUTPUT_DIR", "out/sub");
  // out/sub and .bsp/out are equally deep, with five names each from the root; here the configured
  // folder comes first. The default out is still listed.
  EXPECT_EQ(PathAliasing::outputRoots(ws), (Roots{"/home/u/ws/out/sub", "/home/u/ws/.bsp/out", "/home/u/ws/out"}));
  set("ZELK_OUTPUT_DIR", "/tmp/zout");
  // A folder outside the workspace is sorted by the same rule: /tmp/zout has two names and goes
  // last.
  EXPECT_EQ(PathAliasing::outputRoots(ws), (Roots{"/home/u/ws/.bsp/out", "/home/u/ws/out", "/tmp/zout"}));
}

TEST_F(PathAliasingTest, AliasPrefixes) {
  struct Case {
    const char* cwd;
    const char* prefix;
  };
  // The prefix leads from the working folder to the folder that holds the links. The workspace
  // root uses its output folder; a sandbox, or a folder at or below a .dest folder, uses its
  // parent. The sandbox must lie directly in zelk-daemon, but one folder deeper in zelk-no-daemon.
  // A .dest folder counts below an output root, not in src, and outx does not pass for out because
  // whole names are compared.
  for (const Case& c : std::vector<Case>{
           {"/home/u/ws", "out"},
           {"/home/u/ws/out/zelk-daemon/sandbox", ".."},
           {"/home/u/ws/out/zelk-no-daemon/0a1b2c3d/sandbox", ".."},
           {"/home/u/ws/.bsp/out/zelk-no-daemon/0a1b2c3d/sandbox", ".."},
           {"/home/u/ws/out/foo/compile.dest", ".."},
           {"/home/u/ws/out/a.dest/b/c", ".."},
           {"/home/u/ws/src", "<none>"},
           {"/home/u/ws/src/x.dest", "<none>"},
           {"/home/u/ws/out", "<none>"},
           {"/home/u/ws/out/zelk-daemon/sandbox/x", "<none>"},
           {"/home/u/ws/out/zelk-no-daemon/sandbox", "<none>"},
           {"/home/u/ws/outx/zelk-daemon/sandbox", "<none>"},
       }) {
    EXPECT_EQ(prefixText(c.cwd), c.prefix) << c.cwd;
  }
  set("ZELK_OUTPUT_DIR", "out/sub");
  // Seen from out this is sub/zelk-daemon/sandbox, which is not a sandbox path. It matches because
  // out/sub is a root of its own.
  EXPECT_EQ(prefixText("/home/u/ws/out/sub/zelk-daemon/sandbox"), "..");
  set("ZELK_OUTPUT_DIR", "/tmp/zout");
  // Three steps up from /home/u/ws reach the root, and tmp/zout leads down from there.
  EXPECT_EQ(prefixText(ws), "../../../tmp/zout");
}

TEST_F(PathAliasingTest, WorkspaceVariables) {
  withHome("/home/u", [&] {
    using Vars = std::map<std::string, std::string>;
    // Pairs are separated by semicolons. In a pair the absolute folder stands before the comma,
    // and its alias, relative to the working folder, after it.
    EXPECT_EQ(PathAliasing::workspaceEnvVars(ws),
              (Vars{{"ZELK_WORKSPACE_ROOT", "/home/u/ws"},
                    {"PATHKIT_PATH_RELATIVIZER_BASE", "/home/u/ws,out/zelk-workspace;/home/u,out/zelk-home"}}));
    // Two more pairs come first, for the absolute spelling of the alias links themselves. They lie
    // below /home/u/ws, so whoever takes the first match would otherwise treat them as ordinary
    // workspace paths.
    EXPECT_EQ(PathAliasing::workspaceEnvVarsForCwd("/home/u/ws/out/zelk-daemon/sandbox", ws),
              (Vars{{"ZELK_WORKSPACE_ROOT", "/home/u/ws"},
                    {"PATHKIT_PATH_RELATIVIZER_BASE",
                     "/home/u/ws/out/zelk-daemon/zelk-workspace,../zelk-workspace;"
                     "/home/u/ws/out/zelk-daemon/zelk-home,../zelk-home;"
                     "/home/u/ws,../zelk-workspace;/home/u,../zelk-home"}}));
    EXPECT_EQ(PathAliasing::pathRelativizerBaseForCwd("/home/u/ws/out/zelk-no-daemon/0a1b2c3d/sandbox", ws),
              "/home/u/ws/out/zelk-no-daemon/0a1b2c3d/zelk-workspace,../zelk-workspace;"
              "/home/u/ws/out/zelk-no-daemon/0a1b2c3d/zelk-home,../zelk-home;"
              "/home/u/ws,../zelk-workspace;/home/u,../zelk-home");
    // The links belong beside c, in a.dest/b, and not directly in the .dest folder.
    EXPECT_EQ(PathAliasing::pathRelativizerBaseForCwd("/home/u/ws/out/a.dest/b/c", ws),
              "/home/u/ws/out/a.dest/b/zelk-workspace,../zelk-workspace;"
              "/home/u/ws/out/a.dest/b/zelk-home,../zelk-home;"
              "/home/u/ws,../zelk-workspace;/home/u,../zelk-home");
    // The variable is present even for a folder without aliases; at would throw if the key were
    // missing.
    EXPECT_EQ(PathAliasing::workspaceEnvVarsForCwd("/home/u/ws/src", ws).at("PATHKIT_PATH_RELATIVIZER_BASE"), "");
    EXPECT_EQ(PathAliasing::pathRelativizerBaseForCwd(ws, ws),
              "/home/u/ws/out/zelk-workspace,out/zelk-workspace;/home/u/ws/out/zelk-home,out/zelk-home;"
              "/home/u/ws,out/zelk-workspace;/home/u,out/zelk-home");
    set("ZELK_OUTPUT_DIR", "/tmp/zout");
    EXPECT_EQ(PathAliasing::workspaceEnvVars(ws).at("PATHKIT_PATH_RELATIVIZER_BASE"),
              "/home/u/ws,../../../tmp/zout/zelk-workspace;/home/u,../../../tmp/zout/zelk-home");
  });
}

TEST_F(PathAliasingTest, AHomeDeeperThanTheWorkspaceSortsFirstOnlyInTheMapping) {
  withHome("/home/u", [&] {
    // The home /home/u lies below the workspace /home. The text for a working folder puts the
    // deeper path first, since /home is also a prefix of every path in the home. The text for the
    // workspace root keeps the workspace first.
    EXPECT_EQ(PathAliasing::pathRelativizerBaseForCwd("/home", "/home"),
              "/home/out/zelk-workspace,out/zelk-workspace;/home/out/zelk-home,out/zelk-home;"
              "/home/u,out/zelk-home;/home,out/zelk-workspace");
    EXPECT_EQ(PathAliasing::workspaceRootPathRelativizerBase("/home"),
              "/home,out/zelk-workspace;/home/u,out/zelk-home");
  });
}

TEST_F(PathAliasingTest, AnOutputFolderThatIsTheWorkspaceRootFailsNamingTheVariable) {
  for (const char* value : {".", "/home/u/ws", "./", "out/.."}) {
    set("ZELK_OUTPUT_DIR", value);
    try {
      PathAliasing::workspaceEnvVars(ws);
      ADD_FAILURE() << value;
    } catch (const lang::IllegalArgumentException& e) {
      EXPECT_EQ(*e.message(), "ZELK_OUTPUT_DIR=\"" + std::string(value) +
                                  "\" names the workspace itself, which cannot be the output directory");
    }
    EXPECT_THROW(PathAliasing::workspaceEnvVarsForCwd("/home/u/ws/src", ws), lang::IllegalArgumentException);
  }
}

TEST_F(PathAliasingTest, TheRealSpellingOfTheWorkingFolderGetsTheAnchoredPairs) {
  TempFolder t;
  t.mkdirs("data/ws/out/zelk-daemon/sandbox");
  Path root = t.link("ws", t / "data/ws");
  withHome("/home/u", [&] {
    // The working folder is given by its real path, while the workspace is known by the link ws.
    // The expected text uses the spelling below ws throughout, as if the process had been started
    // through the link.
    Path real = t / "data/ws/out/zelk-daemon/sandbox";
    std::string w = root.string();
    EXPECT_EQ(PathAliasing::pathRelativizerBaseForCwd(real, root),
              w + "/out/zelk-daemon/zelk-workspace,../zelk-workspace;" + w +
                  "/out/zelk-daemon/zelk-home,../zelk-home;" + w + ",../zelk-workspace;/home/u,../zelk-home");
  });
}

TEST_F(PathAliasingTest, AliasLinksOfTheWorkspaceRootAndOfADaemonSandbox) {
  TempFolder t;
  Path root = t.mkdirs("ws");
  withHome(t / "home-that-is-missing", [&] {
    int calls = 0;
    PathAliasing::ensureProcessCwdAliases(root, [&] {
      ++calls;
      return root;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fs::read_symlink(root / "out/zelk-workspace"), root);
    EXPECT_EQ(fs::read_symlink(root / "out/zelk-home"), t / "home-that-is-missing");

    Path sandbox = t.mkdirs("ws/out/zelk-daemon/sandbox");
    PathAliasing::ensureProcessCwdAliases(sandbox, [&] { return root; });
    EXPECT_EQ(fs::read_symlink(root / "out/zelk-daemon/zelk-workspace"), root);
    EXPECT_TRUE(fs::is_symlink(root / "out/zelk-daemon/zelk-home"));

    PathAliasing::ensureProcessCwdAliases(std::nullopt, [&]() -> Path {
      ADD_FAILURE();
      return root;
    });
    Path src = t.mkdirs("ws/src");
    PathAliasing::ensureProcessCwdAliases(src, [&] { return root; });
    EXPECT_TRUE(fs::is_empty(src));
  });
}

TEST_F(PathAliasingTest, AnAliasFolderThatIsNotARealFolderIsLeftAlone) {
  TempFolder t;
  Path asLink = t.mkdirs("a");
  t.mkdirs("elsewhere");
  t.link("a/out", t / "elsewhere");
  // Here out is a link to another folder. Making the aliases through it would write into
  // elsewhere, so the call leaves it alone and reports no error.
  PathAliasing::ensureProcessCwdAliases(asLink, [&] { return asLink; });
  EXPECT_TRUE(fs::is_empty(t / "elsewhere"));

  Path asFile = t.mkdirs("b");
  t.file("b/out", "x");
  // A regular file named out is left alone in the same quiet way.
  PathAliasing::ensureProcessCwdAliases(asFile, [&] { return asFile; });
  EXPECT_TRUE(fs::is_regular_file(asFile / "out"));
}

TEST_F(PathAliasingTest, AFileInPlaceOfAParentFolderFails) {
  TempFolder t;
  Path root = t.mkdirs("ws");
  t.file("ws/out", "x");
  Path sandbox = root / "out/zelk-daemon/sandbox";
  // The alias folder would be out/zelk-daemon, and out above it is a file. The folder cannot be
  // created, which is an error, unlike an unsuitable alias folder itself in the test above.
  EXPECT_THROW(PathAliasing::ensureProcessCwdAliases(sandbox, [&] { return root; }), lang::IOException);
}

// lstat looks at the link and not at its target, so the number changes when the link is replaced
// by another.
ino_t inodeOf(const Path& link) {
  struct stat st {};
  lstat(link.c_str(), &st);
  return st.st_ino;
}

TEST_F(PathAliasingTest, EnsureSymlinkReplacesWhatIsNotTheRightLink) {
  TempFolder t;
  Path target = t.mkdirs("target");

  Path right = t.link("right", target);
  // Reading the target would not show that a right link had been deleted and made again, so the
  // inode is compared.
  ino_t before = inodeOf(right);
  PathAliasing::ensureSymlink(right, target);
  EXPECT_EQ(inodeOf(right), before);

  // This link leads to the right folder but stores a relative target. It is replaced, because the
  // stored path itself must match.
  Path relative = t.link("relative", "target");
  PathAliasing::ensureSymlink(relative, target);
  EXPECT_EQ(fs::read_symlink(relative), target);

  Path folder = t.mkdirs("folder/inner");
  t.file("folder/inner/f", "x");
  // A folder standing in the way is removed together with its contents.
  PathAliasing::ensureSymlink(t / "folder", target);
  EXPECT_EQ(fs::read_symlink(t / "folder"), target);
  (void)folder;

  Path other = t.mkdirs("other");
  t.file("other/keep", "x");
  Path toFolder = t.link("toFolder", other);
  // Removal must take the link and not follow it, so the folder behind it keeps its file.
  PathAliasing::ensureSymlink(toFolder, target);
  EXPECT_EQ(fs::read_symlink(toFolder), target);
  EXPECT_TRUE(fs::exists(other / "keep"));

  // The target is normalized before it is stored, and it need not exist: not/there/.././x becomes
  // not/x.
  PathAliasing::ensureSymlink(t / "fresh", t / "not/there/.././x");
  EXPECT_EQ(fs::read_symlink(t / "fresh"), t / "not/x");
}

TEST(RawPathSerializer, IsInForceForTheBlockOnly) {
  // Addresses are compared, because the question is which serializer object is in force and not
  // what it prints.
  const PathSerializer* before = &PathSerializer::inForce();
  const PathSerializer* raw = &PathAliasing::RawPathSerializer::instance();
  EXPECT_NE(before, raw);
  std::string text = PathAliasing::withRawPathSerializer([&] {
    EXPECT_EQ(&PathSerializer::inForce(), raw);
    // The end of the inner block must leave the raw serializer in force for the rest of the outer
    // one.
    PathAliasing::withRawPathSerializer([&] { EXPECT_EQ(&PathSerializer::inForce(), raw); });
    EXPECT_EQ(&PathSerializer::inForce(), raw);
    return PathSerializer::inForce().serializeString("/a b/c");
  });
  EXPECT_EQ(text, "/a b/c");
  EXPECT_EQ(&PathSerializer::inForce(), before);
  // A block that throws passes its exception on, and the earlier serializer must still be put
  // back.
  EXPECT_THROW(PathAliasing::withRawPathSerializer([]() -> int { throw lang::IOException("x"); }), lang::IOException);
  EXPECT_EQ(&PathSerializer::inForce(), before);
}

}  // namespace
}  // namespace zelk::api::internal
