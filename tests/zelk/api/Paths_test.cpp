#include "zelk/api/Paths.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::api {
namespace {

// Paths that are normal already come back as they are; every other form is
// taken apart, so both roads are held to the same answers.
TEST(Paths, NormalizeForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"},
      {"/a/b", "/a/b"},
      {"a/b", "a/b"},
      {"a", "a"},
      {"/a/./b", "/a/b"},
      {"/a//b", "/a/b"},
      {"/a/b/", "/a/b"},
      {"/a/b/..", "/a"},
      {"/a/../b", "/b"},
      {"./a", "a"},
      {"a/.", "a"},
      {".", ""},
      {"", ""},
      {"a/../..", ".."},
      {"../a", "../a"},
      {"/a/.b/c..", "/a/.b/c.."},
      {"//a", "/a"},
      {"/a/...", "/a/..."},
      {"/a/.", "/a"},
      {"/.a/b", "/.a/b"},
      {"/a/..b/.c", "/a/..b/.c"},
      {"a/./b", "a/b"},
      {"/a/b/.", "/a/b"},
      {"/a//", "/a"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(Paths::normalize(in).native(), out) << in;
    EXPECT_EQ(Paths::normalizeAtRoot(in).native(), out) << in;
    if (Paths::isNormal(in)) EXPECT_EQ(in, std::string_view(out)) << in;
  }
  for (const char* normal : {"/", "/a/b", "a/b", "/a/.b/c..", "/a/..."}) EXPECT_TRUE(Paths::isNormal(normal)) << normal;
}

// Every text of up to 7 of "/", "." and "a", and long ones with the odd name
// at each place, against the rule itself: names after an optional root "/",
// none empty, "." or "..".
TEST(Paths, IsNormalFollowsTheRuleAtEveryPlace) {
  auto byRule = [](std::string_view text) {
    if (text == "/") return true;
    if (text.starts_with('/')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (size_t start = 0; start <= text.size();) {
      size_t end = std::min(text.find('/', start), text.size());
      std::string_view name = text.substr(start, end - start);
      if (name.empty() || name == "." || name == "..") return false;
      start = end + 1;
    }
    return true;
  };
  std::vector<std::string> texts{""};
  for (size_t from = 0, length = 1; length <= 7; ++length) {
    size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (char c : {'/', '.', 'a'}) texts.push_back(texts[i] + c);
    from = to;
  }
  const std::string longName(600, 'n');
  for (const char* odd : {"", ".", "..", ".x", "x."})
    for (size_t at = 0; at < 40; ++at) {
      texts.push_back("/" + std::string(at, 'a') + "/" + odd + "/b");
      texts.push_back(std::string(at, 'a') + "/" + odd);
      texts.push_back("/" + longName + std::string(at, 'a') + "/" + odd + "/b");
    }
  for (const std::string& text : texts) EXPECT_EQ(Paths::isNormal(text), byRule(text)) << text;
}

TEST(Paths, ClimbingAboveTheRoot) {
  EXPECT_THROW(Paths::normalize("/a/../.."), lang::IllegalArgumentException);
  // The first .. removes a, the second finds nothing above the root and is dropped, and b remains.
  EXPECT_EQ(Paths::normalizeAtRoot("/a/../../b").native(), "/b");
  EXPECT_EQ(Paths::normalizeAtRoot("/..").native(), "/");
}

TEST(Paths, NamesAfterTheRoot) {
  using Names = std::vector<std::string>;
  const std::pair<const char*, Names> cases[] = {
      {"/", {}},
      {"", {}},
      {"/a/b", {"a", "b"}},
      {"/a/b/", {"a", "b"}},
      {"a/b", {"a", "b"}},
      {"//a", {"a"}},
      {"/a//b", {"a", "b"}},
      {".", {"."}},
      {"/a/../b", {"a", "..", "b"}},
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
