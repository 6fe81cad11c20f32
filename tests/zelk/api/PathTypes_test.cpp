/*
 * Checks that Uri::ofPath percent-encodes a path into a file URI and marks an existing folder with
 * a closing slash.
 */
#include "zelk/api/PathTypes.hpp"

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

namespace zelk::api {
namespace {

TEST(Uri, OfPathEncodesWhatAUriPathCannotHold) {
  EXPECT_EQ(Uri::ofPath("/w/my ws").text, "file:///w/my%20ws");
  EXPECT_EQ(Uri::ofPath("/w/a%b#c?d").text, "file:///w/a%25b%23c%3Fd");
  // Encoding goes byte by byte over the UTF-8 text, so the one letter C3 A9 becomes two escapes.
  EXPECT_EQ(Uri::ofPath("/w/\xC3\xA9t\xC3\xA9").text, "file:///w/%C3%A9t%C3%A9");
  EXPECT_EQ(Uri::ofPath("/w/a-b_c.d!~*'():@&=+$,;").text, "file:///w/a-b_c.d!~*'():@&=+$,;");
  EXPECT_EQ(Uri::ofPath("/").text, "file:///");
}

TEST(Uri, OfAnExistingFolderEndsWithASlash) {
  testing::TempFolder dir;
  // The disk decides about the slash: the folder just made gets one, the regular file below does
  // not.
  EXPECT_EQ(Uri::ofPath(dir.mkdirs("my ws")).text, "file://" + dir.root().string() + "/my%20ws/");
  EXPECT_EQ(Uri::ofPath(dir.file("a file")).text, "file://" + dir.root().string() + "/a%20file");
}

}  // namespace
}  // namespace zelk::api
