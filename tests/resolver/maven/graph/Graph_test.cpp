#include "resolver/maven/graph/Graph.hpp"

#include <gtest/gtest.h>

#include "resolver/maven/Fixtures.hpp"
#include "resolver/maven/FolderSource.hpp"

namespace resolver::maven {
namespace {

// A module that depends on itself under 12 classifiers, each with one
// exclusion of its own. A node under two exclusions is covered by the one
// under the second alone, met before it, and so adds nothing: the graph stops
// there instead of making a node of every subset of the exclusions.
TEST(GraphTest, ANodeThatAnEarlierOneCoversIsNotExpanded) {
  testing::FixtureRepo repo;
  testing::FolderSource source;
  std::vector<std::string> self;
  for (int i = 0; i < 12; ++i) {
    std::string n = std::to_string(i);
    self.push_back(testing::dep("org.x:a:1", "<classifier>c" + n + "</classifier><exclusions><exclusion><groupId>x" +
                                                 n + "</groupId><artifactId>y</artifactId></exclusion></exclusions>"));
  }
  repo.pom("org.x:a:1", testing::deps(self));
  Projects projects({{repo.root(), std::nullopt}}, source, {{{"os.name", "Linux"}}, std::nullopt});
  Graph graph(projects, 1);
  graph.resolve({{"org.x", "a", "1", "", "", {}}});
  EXPECT_EQ(graph.size(), 1u + 12 + 12 * 11);
  std::vector<ArtifactRef> files = graph.artifacts();
  ASSERT_EQ(files.size(), 13u);
  EXPECT_EQ(files[12].path, "org/x/a/1/a-1-c11.jar");
}

}  // namespace
}  // namespace resolver::maven
