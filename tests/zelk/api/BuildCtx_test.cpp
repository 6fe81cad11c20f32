/*
 * Checks how the workspace root is worked out from an optional variable and the current directory,
 * and that the root of the running process stays the same between calls.
 */
#include "zelk/api/BuildCtx.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::api {
namespace {

TEST(BuildCtx, WorkspaceRootComesFromTheVariableResolvedAgainstTheCurrentDirectory) {
  struct Case {
    std::optional<std::string> variable;
    std::string cwd;
    std::string root;
  };
  // An absent and an empty variable both fall back to cwd. Other values are joined and normalised:
  // ../ws against /a/b gives /a/ws.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, "/a/b", "/a/b"},
           {"", "/a/b", "/a/b"},
           {"../ws", "/a/b", "/a/ws"},
           {"/x/./y/../z", "/a/b", "/x/z"},
           {"ws/", "/a", "/a/ws"},
       }) {
    EXPECT_EQ(BuildCtx::initialWorkspaceRoot(c.variable, c.cwd), c.root) << c.variable.value_or("<absent>");
  }
}

TEST(BuildCtx, WorkspaceRootAboveTheFileSystemRootFails) {
  // /a/b has two names to climb out of, so the third step up has nowhere to go.
  EXPECT_THROW(BuildCtx::initialWorkspaceRoot("../../..", "/a/b"), lang::IllegalArgumentException);
}

TEST(BuildCtx, TheProcessWorkspaceRootIsAbsoluteAndStable) {
  std::filesystem::path root = BuildCtx::workspaceRoot();
  EXPECT_TRUE(root.is_absolute());
  EXPECT_EQ(BuildCtx::workspaceRoot(), root);
}

TEST(BuildCtx, WithFilesystemCheckerDisabledRunsTheBlock) {
  EXPECT_EQ(BuildCtx::withFilesystemCheckerDisabled([] { return 7; }), 7);
  // Both the block's value and its exception must reach the caller.
  EXPECT_THROW(BuildCtx::withFilesystemCheckerDisabled([]() -> int { throw lang::IOException("x"); }),
               lang::IOException);
}

}  // namespace
}  // namespace zelk::api
