#include "zelk/api/Paths.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::api {
namespace {

// Paths that are normal already come back as they are; every other form is
// taken apart, so both roads are held to the same answers.
TEST(Paths, NormalizeForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"},           {"/a/b", "/a/b"},       {"a/b", "a/b"},      {"a", "a"},
      {"/a/./b", "/a/b"},   {"/a//b", "/a/b"},      {"/a/b/", "/a/b"},   {"/a/b/..", "/a"},
      {"/a/../b", "/b"},    {"./a", "a"},           {"a/.", "a"},        {".", ""},
      {"", ""},             {"a/../..", ".."},      {"../a", "../a"},    {"/a/.b/c..", "/a/.b/c.."},
      {"//a", "/a"},        {"/a/...", "/a/..."},   {"/a/.", "/a"},      {"/.a/b", "/.a/b"},
      {"/a/..b/.c", "/a/..b/.c"}, {"a/./b", "a/b"},   {"/a/b/.", "/a/b"},  {"/a//", "/a"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(Paths::normalize(in).native(), out) << in;
    EXPECT_EQ(Paths::normalizeAtRoot(in).native(), out) << in;
    if (Paths::isNormal(in)) EXPECT_EQ(in, std::string_view(out)) << in;
  }
  for (const char* normal : {"/", "/a/b", "a/b", "/a/.b/c..", "/a/..."}) EXPECT_TRUE(Paths::isNormal(normal)) << normal;
}

TEST(Paths, ClimbingAboveTheRoot) {
  EXPECT_THROW(Paths::normalize("/a/../.."), lang::IllegalArgumentException);
  EXPECT_EQ(Paths::normalizeAtRoot("/a/../../b").native(), "/b");
  EXPECT_EQ(Paths::normalizeAtRoot("/..").native(), "/");
}

TEST(Paths, NamesAfterTheRoot) {
  using Names = std::vector<std::string>;
  const std::pair<const char*, Names> cases[] = {
      {"/", {}},           {"", {}},          {"/a/b", {"a", "b"}}, {"/a/b/", {"a", "b"}}, {"a/b", {"a", "b"}},
      {"//a", {"a"}},      {"/a//b", {"a", "b"}}, {".", {"."}},    {"/a/../b", {"a", "..", "b"}},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(Paths::names(in), out) << in;
    EXPECT_EQ(Paths::depth(in), out.size()) << in;
  }
  EXPECT_TRUE(Paths::startsWith("/a/b", "/a"));
  EXPECT_TRUE(Paths::startsWith("/a/b", "/a/"));
  EXPECT_TRUE(Paths::startsWith("/a//b", "/a/b"));
  EXPECT_TRUE(Paths::startsWith("/a/b", "/a/b"));
  EXPECT_TRUE(Paths::startsWith("a/b", "a"));
  EXPECT_FALSE(Paths::startsWith("/a", "/a/b"));
  EXPECT_FALSE(Paths::startsWith("/a/", "/a/b"));
  EXPECT_FALSE(Paths::startsWith("/a/c", "/a/b"));
  EXPECT_TRUE(Paths::startsWith("/a/b/", "/a/b"));
  EXPECT_TRUE(Paths::startsWith("/a", "/"));
  EXPECT_FALSE(Paths::startsWith("/ab", "/a"));
  EXPECT_FALSE(Paths::startsWith("a/b", "/a"));
}

}  // namespace
}  // namespace zelk::api
