/*
 * Checks how PathRef makes paths absolute, resolves symbolic links, and spells a resolved path
 * below an anchor that may itself be a link. The folders and links are real ones in a TempFolder.
 * Its root is already canonical, so differences between input and result come from the links a
 * test makes.
 */
#include "zelk/api/PathRef.hpp"

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

namespace zelk::api {
namespace {

using testing::TempFolder;

TEST(PathRef, AbsoluteForms) {
  EXPECT_EQ(PathRef::toAbsString("/"), "/");
  EXPECT_EQ(PathRef::toAbsString("/a/b"), "/a/b");
  EXPECT_EQ(PathRef::toAbsString("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(PathRef::toAbsString("/.."), "/");
  EXPECT_TRUE(PathRef::toAbsNioPath("rel").is_absolute());
}

TEST(PathRef, ResolvedPathFollowsLinksAndKeepsMissingPaths) {
  TempFolder t;
  t.mkdirs("data/w");
  t.link("l", t / "data/w");
  EXPECT_EQ(PathRef::toResolvedOsPath(t / "l"), t / "data/w");
  EXPECT_EQ(PathRef::toResolvedOsPath(t / "missing/x"), t / "missing/x");
  // A link to itself can never be resolved; the path comes back as given instead of an error.
  t.link("loop", t / "loop");
  EXPECT_EQ(PathRef::toResolvedOsPath(t / "loop"), t / "loop");
}

TEST(PathRef, AnchoredResolutionReexpressesTheRealLocationBelowTheAnchor) {
  TempFolder t;
  t.mkdirs("data/ws/sub");
  std::filesystem::path anchor = t.link("ws", t / "data/ws");
  // The anchor ws leads to data/ws, so data/ws/sub becomes ws/sub. The names new/leaf do not
  // exist, so they cannot be resolved and are put back behind the part that can.
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "data/ws/sub/new/leaf", anchor), t / "ws/sub/new/leaf");
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "data/ws/sub", anchor), t / "ws/sub");
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "data/ws", anchor), anchor);
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(anchor, anchor), anchor);
}

TEST(PathRef, AnchoredResolutionOutsideTheAnchorKeepsThePath) {
  TempFolder t;
  t.mkdirs("data/ws");
  t.mkdirs("data/wsx");
  t.mkdirs("other");
  std::filesystem::path anchor = t.link("ws", t / "data/ws");
  // Stripped, resolved outside: unchanged.
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "other/new/leaf", anchor), t / "other/new/leaf");
  // A name is never matched by its prefix.
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "data/wsx/a", anchor), t / "data/wsx/a");
}

TEST(PathRef, AnchoredResolutionOfAMissingAnchor) {
  TempFolder t;
  std::filesystem::path anchor = t / "gone";
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(anchor, anchor), anchor);
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "gone/x/y", anchor), t / "gone/x/y");
}

TEST(PathRef, AnchoredResolutionStripsADanglingLinkAndAppendsItAgain) {
  TempFolder t;
  t.mkdirs("data/ws");
  std::filesystem::path anchor = t.link("ws", t / "data/ws");
  // The link exists but its target does not, so it is handled like a missing name: data/ws maps to
  // ws, and dangling/x is appended without following the link to nowhere.
  t.link("data/ws/dangling", t / "nowhere");
  EXPECT_EQ(PathRef::toResolvedOsPathAnchored(t / "data/ws/dangling/x", anchor), t / "ws/dangling/x");
}

}  // namespace
}  // namespace zelk::api
