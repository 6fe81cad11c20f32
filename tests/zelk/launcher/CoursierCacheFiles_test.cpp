#include "zelk/launcher/CoursierCacheFiles.hpp"

#include <gtest/gtest.h>

#include "base/json/Codec.hpp"
#include "zelk/api/JsonFormatters.hpp"

namespace zelk::launcher {
namespace {

// The class path reads the texts of normal absolute paths as they stand and
// every other entry as the path format reads it, failures included.
TEST(CoursierCacheFiles, ClassPathEntriesReadAsThePathFormatReadsThem) {
  auto outcome = [](const std::function<std::string()>& read) {
    try {
      return "read " + read();
    } catch (const json::TraceException& e) {
      return "failed " + e.toString();
    }
  };
  for (std::string entry : {R"("/a/b.jar")", R"("/a/./b.jar")", R"("/a//b.jar")", R"("/a/c/../b.jar")", R"("/a/b/")",
                            R"("/")", R"("/..")", R"("a/b.jar")", R"("")", R"(7)", R"(null)"}) {
    json::Value list = json::parse("[" + entry + "]");
    std::string asPath = outcome([&] {
      return json::decodeWith(list, [](const json::Value& in, json::ReadContext& ctx) {
        auto scope = ctx.position(0);
        return api::JsonFormatters::pathReadWrite().read(in.items[0], ctx).string();
      });
    });
    EXPECT_EQ(outcome([&] { return classPathFormat().decode(list).at(0); }), asPath) << entry;
  }
}

TEST(CoursierCacheFiles, ClassPathKeys) {
  EXPECT_EQ(classPathKey("1.0", "a|b", {"z", "y"}), "1.0 b|a|y|z");
  EXPECT_EQ(classPathKey("1.0", std::nullopt, {}), "1.0 |");
  EXPECT_EQ(classPathKey("1.0", "", {}), "1.0 |");
  EXPECT_EQ(classPathKey("1.0", "a||", {}), "1.0 a|");
  EXPECT_EQ(classPathKey("1.0", "|a", {"x"}), "1.0 a||x");
  // Reordering the configured repositories keeps the key; reordering the variable's changes it.
  EXPECT_EQ(classPathKey("1.0", "a", {"y", "z"}), classPathKey("1.0", "a", {"z", "y"}));
  EXPECT_NE(classPathKey("1.0", "a|b", {}), classPathKey("1.0", "b|a", {}));
}

TEST(CoursierCacheFiles, SortsByUtf16CodeUnits) {
  // U+FF61 sorts after U+1F600 in UTF-16 (a surrogate pair), before it in UTF-8.
  std::string halfwidth = "\xEF\xBD\xA1", emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(sortedRepositories({halfwidth, emoji, "b", "B", "a"}),
            (std::vector<std::string>{"B", "a", "b", emoji, halfwidth}));
}

TEST(CoursierCacheFiles, JavaHomeKeys) {
  EXPECT_EQ(javaHomeKey("zulu:25", "0.0.4", {}), "zulu:25:0.0.4:");
  EXPECT_EQ(javaHomeKey("zulu:25", "0.0.4", {"z", "y", "Y"}), "zulu:25:0.0.4:Y:y:z");
  EXPECT_EQ(javaHomeKey("zulu:25", "0.0.4", {"y", "z", "Y"}), "zulu:25:0.0.4:Y:y:z");
}

}  // namespace
}  // namespace zelk::launcher
