/*
 * Checks which configurations of an Ivy module a request turns on, and which scopes the same
 * request syntax selects for a Maven module. The descriptors are built in memory, each
 * configuration with its name, the ones it extends and whether it is public. Results are compared
 * as sets, so order plays no part.
 */
#include "resolver/ivy/Configurations.hpp"

#include <gmock/gmock.h>

namespace resolver::ivy {
namespace {

Descriptor withConfigurations(std::vector<Configuration> configurations) {
  Descriptor d;
  d.configurations = std::move(configurations);
  return d;
}

TEST(IvyConfigurations, WantedConfigurationsWithTheirFallbacksAndWhatTheyExtend) {
  Descriptor d = withConfigurations({{"compile", {}, true},
                                     {"runtime", {"compile"}, true},
                                     {"master", {}, true},
                                     {"default", {"runtime", "master"}, true},
                                     {"test", {"runtime"}, false},
                                     {"sources", {}, true}});
  using Set = std::set<std::string>;
  // An empty request means default, which extends runtime and master; runtime in turn extends
  // compile. That makes four, while test and sources are not reached.
  EXPECT_EQ(activeConfigurations(d, ""), (Set{"default", "runtime", "compile", "master"}));
  EXPECT_EQ(activeConfigurations(d, "runtime"), (Set{"runtime", "compile"}));
  // The name in parentheses is used because "missing" is not declared. Without such a fallback the
  // result is an empty set, not an error.
  EXPECT_EQ(activeConfigurations(d, "missing(compile)"), (Set{"compile"}));
  EXPECT_EQ(activeConfigurations(d, "missing"), Set{});
  // The star takes the public configurations, so test is left out.
  EXPECT_EQ(activeConfigurations(d, "*"), (Set{"compile", "runtime", "master", "default", "sources"}));
  EXPECT_EQ(activeConfigurations(d, "missing(*)"), activeConfigurations(d, "*"));
  EXPECT_EQ(activeConfigurations(d, "test"), (Set{"test", "runtime", "compile"}));  // named, even if private

  Descriptor noDefault = withConfigurations({{"compile", {}, true}, {"runtime", {"compile"}, true}});
  // With no default declared, an empty request still turns on both public configurations.
  EXPECT_EQ(activeConfigurations(noDefault, ""), (Set{"runtime", "compile"}));
  // Each extends the other, so the walk has to stop at a name it has already taken or it would not
  // end.
  Descriptor cyclic = withConfigurations({{"a", {"b"}, true}, {"b", {"a"}, true}});
  EXPECT_EQ(activeConfigurations(cyclic, "a"), (Set{"a", "b"}));
}

TEST(IvyConfigurations, MavenScopes) {
  using Set = std::set<std::string>;
  // No descriptor is involved here. Default brings in runtime and compile but not master, unlike
  // the Ivy module above.
  EXPECT_EQ(mavenScopes(""), (Set{"default", "runtime", "compile"}));
  EXPECT_EQ(mavenScopes("*"), mavenScopes(""));
  EXPECT_EQ(mavenScopes("compile"), Set{"compile"});
  EXPECT_EQ(mavenScopes("master"), Set{"master"});
  EXPECT_EQ(mavenScopes("test"), (Set{"test", "runtime", "compile"}));
  // "sources" selects no scope by itself, so only its fallback can add one.
  EXPECT_EQ(mavenScopes("sources"), Set{});
  EXPECT_EQ(mavenScopes("sources(compile)"), Set{"compile"});
}

}  // namespace
}  // namespace resolver::ivy
