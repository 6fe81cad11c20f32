/*
 * Feeds descriptor text to parseIvyXml and checks the Descriptor it returns or the ResolutionError
 * it throws. One dense document exercises attribute and nested-element spellings side by side, and
 * its expectations walk through configurations, publications, dependencies and excludes in
 * document order. A minimal document pins the values filled in when those sections are absent. A
 * table of bad inputs pins the error text, which carries the URL passed as the second argument.
 */
#include "resolver/ivy/IvyXml.hpp"

#include <gmock/gmock.h>

#include "resolver/maven/ResolutionError.hpp"

namespace resolver::ivy {
namespace {

using ::testing::HasSubstr;

TEST(IvyXml, ReadsInfoConfigurationsPublicationsDependenciesAndExcludes) {
  Descriptor d = parseIvyXml(R"xml(<?xml version="1.0"?>
<ivy-module version="2.0" xmlns:e="http://ant.apache.org/ivy/extra" xmlns:m="http://ant.apache.org/ivy/maven">
  <info organisation=" org.x " module="a" revision="1.0" e:scalaVersion="2.13"/>
  <configurations defaultconfmapping="ignored">
    <conf name="compile"/>
    <conf name="runtime" extends="compile"/>
    <conf name="test" extends="runtime, compile" visibility="private"/>
  </configurations>
  <publications defaultconf="compile">
    <artifact type="jar"/>
    <artifact name="a" type="src" ext="jar" conf="sources,docs" m:classifier="sources"/>
    <artifact name="b"><conf name="runtime"/></artifact>
  </publications>
  <dependencies defaultconf="compile->default">
    <dependency org="org.y" name="b" rev="2.0" conf="compile->default(compile)" transitive="false">
      <artifact name="b" type="jar" e:classifier="tests" conf="test"/>
      <exclude org="org.z" conf="compile"/>
      <exclude module="c"/>
      <exclude artifact="d" type="jar"/>
    </dependency>
    <dependency name="own" rev="1.0"><conf name="runtime" mapped="default"/><conf name="test"><mapped name="x"/><mapped name="y"/></conf></dependency>
    <exclude org="org.bad" module="*"/>
  </dependencies>
</ivy-module>)xml",
                             "file:/r/ivy.xml");
  EXPECT_EQ(d.organisation, "org.x");
  EXPECT_EQ(d.module, "a");
  EXPECT_EQ(d.revision, "1.0");
  ASSERT_EQ(d.configurations.size(), 3u);
  // The list is split at the comma and the blank after it is dropped, with the order of the
  // attribute kept.
  EXPECT_EQ(d.configurations[2].extends, (std::vector<std::string>{"runtime", "compile"}));
  EXPECT_FALSE(d.configurations[2].isPublic);
  EXPECT_TRUE(d.configurations[1].isPublic);

  // Fatal assertions on the sizes come before the indexing below, so a short list ends the test
  // instead of being read past its end.
  ASSERT_TRUE(d.declaresPublications);
  ASSERT_EQ(d.publications.size(), 3u);
  // The first artifact names no configuration and takes defaultconf from the publications element.
  // The third has a nested conf, which replaces that default.
  EXPECT_EQ(d.publications[0].configurations, std::vector<std::string>{"compile"});
  EXPECT_EQ(d.publications[1].classifier, "sources");
  EXPECT_EQ(d.publications[1].configurations, (std::vector<std::string>{"sources", "docs"}));
  EXPECT_EQ(d.publications[2].configurations, std::vector<std::string>{"runtime"});

  // The mapping comes from defaultconf on the dependencies element; defaultconfmapping on
  // configurations holds another value here, so mixing up the two would show.
  EXPECT_EQ(d.defaultMapping, "compile->default");
  ASSERT_EQ(d.dependencies.size(), 2u);
  const IvyDependency& b = d.dependencies[0];
  EXPECT_EQ(b.organisation, "org.y");
  EXPECT_EQ(b.revision, "2.0");
  EXPECT_EQ(b.configurations, "compile->default(compile)");
  EXPECT_FALSE(b.transitive);
  ASSERT_EQ(b.artifacts.size(), 1u);
  // The classifier is found under the e: prefix here and under m: in the publications above.
  EXPECT_EQ(b.artifacts[0].classifier, "tests");
  ASSERT_EQ(b.excludes.size(), 3u);
  EXPECT_EQ(b.excludes[0].organisation, "org.z");
  // An attribute left out of an exclude becomes the wildcard "*", for the module here and for the
  // organisation in the next one.
  EXPECT_EQ(b.excludes[0].module, "*");
  EXPECT_EQ(b.excludes[1].organisation, "*");
  EXPECT_TRUE(b.excludes[2].onlyArtifacts);
  // A dependency without an org keeps an empty organisation; it is not filled with the
  // descriptor's own org.x.
  EXPECT_EQ(d.dependencies[1].organisation, "");
  // Nested conf elements are folded into the inline syntax: targets are joined by commas and
  // configurations by semicolons, so mapped x and y under test give "test->x,y".
  EXPECT_EQ(d.dependencies[1].configurations, "runtime->default;test->x,y");
  ASSERT_EQ(d.excludes.size(), 1u);
  EXPECT_EQ(d.excludes[0].organisation, "org.bad");
}

TEST(IvyXml, DefaultsWhenNothingIsDeclared) {
  Descriptor d = parseIvyXml(
      "<ivy-module version=\"2.0\"><info organisation=\"o\" module=\"m\" revision=\"1\"/></ivy-module>", "u");
  ASSERT_EQ(d.configurations.size(), 1u);
  // With no configurations element, a single one named "default" stands in, so the list is not
  // empty.
  EXPECT_EQ(d.configurations[0].name, "default");
  EXPECT_FALSE(d.declaresPublications);
  EXPECT_EQ(d.defaultMapping, "*->*");
  EXPECT_TRUE(d.dependencies.empty());
}

TEST(IvyXml, MalformedFilesNameTheUrl) {
  struct Case {
    std::string text, message;
  };
  // The second case checks the prefix alone, leaving the XML parser's own wording open. The last
  // has an info without an organisation, yet the error is about the dependency.
  const std::vector<Case> cases = {
      {"<html><body>Not here</body></html>", "Malformed ivy.xml https://r/ivy.xml: no <ivy-module> element"},
      {"<ivy-module><info", "Malformed ivy.xml https://r/ivy.xml: "},
      {"<ivy-module version=\"2.0\"/>", "Malformed ivy.xml https://r/ivy.xml: no <info> element"},
      {"<ivy-module><info module=\"m\"/><dependencies><dependency rev=\"1\"/></dependencies></ivy-module>",
       "Malformed ivy.xml https://r/ivy.xml: a dependency without a name"},
  };
  for (const Case& c : cases) {
    try {
      parseIvyXml(c.text, "https://r/ivy.xml");
      ADD_FAILURE() << c.text;
    } catch (const maven::ResolutionError& e) {
      EXPECT_THAT(e.message().value_or(""), HasSubstr(c.message)) << c.text;
    }
  }
}

}  // namespace
}  // namespace resolver::ivy
