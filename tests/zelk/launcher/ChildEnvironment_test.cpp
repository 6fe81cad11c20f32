#include "zelk/launcher/ChildEnvironment.hpp"

#include <gtest/gtest.h>

namespace zelk::launcher {
namespace {

using Env = ChildEnvironment::Env;

// Variables laid over the base take their names' places, in the order of
// names, wherever they fall among the base's; the streamed JSON is that of
// the merged map.
TEST(ChildEnvironment, OverridesTakeTheirPlacesInTheMergedMap) {
  const Env base{{"B", "base b"}, {"D", "base d"}, {"caf\xc3\xa9", "\""}};
  const Env cases[] = {{},
                       {{"A", "new first"}},
                       {{"B", "over b"}},
                       {{"C", "between"}, {"D", "over d"}},
                       {{"Z", "after"}, {"\xff", "last"}},
                       {{"B", ""}, {"caf\xc3\xa9", "over"}}};
  for (const Env& overrides : cases) {
    ChildEnvironment env{Env(base), overrides};
    Env expected = overrides;
    expected.insert(base.begin(), base.end());  // an override wins over its name in the base
    EXPECT_EQ(env.merged(), expected);
    Env visited;
    std::vector<std::string> order;
    env.forEach([&](const std::string& key, const std::string& value) {
      visited[key] = value;
      order.push_back(key);
    });
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.size(), expected.size());
    for (const auto& [key, value] : expected) {
      ASSERT_NE(env.find(key), nullptr) << key;
      EXPECT_EQ(*env.find(key), value);
    }
    EXPECT_EQ(env.find("missing"), nullptr);
    std::string streamed;
    json::CompactStream out([&](std::string_view piece) { streamed += piece; }, 4);
    json::stream(env, out);
    out.finish();
    EXPECT_EQ(streamed, json::write(expected));
    EXPECT_EQ(json::write(env), json::write(expected));
  }
  EXPECT_EQ(json::read<ChildEnvironment>(R"({"A":"1"})"), (ChildEnvironment{{"A", "1"}}));
}

}  // namespace
}  // namespace zelk::launcher
