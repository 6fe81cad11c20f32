// Ivy repositories in resolution: a folder tree laid out like the local Ivy
// repository, alone and together with a Maven one.
#include <gmock/gmock.h>

#include "platform/SystemProperties.hpp"
#include "resolver/ivy/IvyFixtures.hpp"
#include "resolver/ivy/RepositoryLayout.hpp"
#include "resolver/maven/FolderSource.hpp"
#include "resolver/maven/graph/Resolve.hpp"

namespace resolver::ivy {
namespace {

using maven::ArtifactRef;
using maven::testing::dep;
using maven::testing::deps;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ivyDep;
using testing::IvyRepo;

class IvyResolution : public ::testing::Test {
 protected:
  std::vector<std::string> urls(const std::string& coordinates, std::vector<maven::RepositoryLayout> repositories) {
    std::vector<std::string> p = maven::testing::parts(coordinates);
    maven::Params params;
    params.systemProperties = std::map<std::string, std::string>{};
    std::vector<std::string> out;
    for (const ArtifactRef& ref : maven::resolve({{p[0], p[1], p[2], "", "", {}}}, repositories, source, params)) {
      if (ref.repositoryRoot == ivy.root()) {
        EXPECT_FALSE(ref.optional) << ref.url();  // published, so required
      }
      out.push_back(ref.url());
    }
    return out;
  }
  std::string ivyJar(const std::string& coordinates, const std::string& classifier = "") const {
    return ivy.root() + "/" + IvyRepo::jar(coordinates, classifier);
  }
  std::string mavenJar(const std::string& coordinates) const {
    std::vector<std::string> p = maven::testing::parts(coordinates);
    return maven.root() + "/" + maven::testing::FixtureRepo::directory(p[0], p[1]) + "/" + p[2] + "/" + p[1] + "-" +
           p[2] + ".jar";
  }
  maven::RepositoryLayout mavenLayout() const { return {maven.root(), std::nullopt}; }

  IvyRepo ivy;
  maven::testing::FixtureRepo maven;
  maven::testing::FolderSource source;
};

// The configurations of a class path bring the compile and runtime
// dependencies breadth first; test ones, those of other configurations,
// excluded modules and what a non-transitive dependency needs stay out.
TEST_F(IvyResolution, MappedDependenciesComeBreadthFirst) {
  ivy.module("org.i:app:1.0",
             ivyDep("org.i:lib:1.0", "compile->default(compile)") + ivyDep("org.i:testlib:1.0", "test->default") +
                 ivyDep("org.i:rt:1.0", "runtime->default") +
                 ivyDep("org.i:shallow:1.0", "compile->default", "transitive=\"false\"") +
                 ivyDep("org.i:docs:1.0", "sources->sources") + "    <exclude org=\"org.i\" module=\"banned\"/>\n");
  ivy.module("org.i:lib:1.0",
             ivyDep("org.i:libdep:1.0", "compile->default") + ivyDep("org.i:banned:1.0", "compile->default"));
  ivy.module("org.i:rt:1.0", ivyDep("org.i:libdep:1.0", "compile->default"));
  ivy.module("org.i:shallow:1.0", ivyDep("org.i:deep:1.0", "compile->default"));
  for (const char* m :
       {"org.i:libdep:1.0", "org.i:testlib:1.0", "org.i:deep:1.0", "org.i:docs:1.0", "org.i:banned:1.0"})
    ivy.module(m);
  EXPECT_THAT(urls("org.i:app:1.0", {ivy.layout()}),
              ElementsAre(ivyJar("org.i:app:1.0"), ivyJar("org.i:lib:1.0"), ivyJar("org.i:rt:1.0"),
                          ivyJar("org.i:shallow:1.0"), ivyJar("org.i:libdep:1.0")));
  EXPECT_THAT(source.requests(), ::testing::Contains(ivy.root() + "/org.i/app/1.0/ivys/ivy.xml"));
}

// What a dependency's mapping asks of a Maven module decides which of its
// scopes come along: compile alone, default (runtime too), master (its jar).
TEST_F(IvyResolution, AnIvyModuleDependsOnMavenModulesThroughTheirScopes) {
  ivy.module("org.i:app:1.0", ivyDep("org.m:c:1.0", "compile->compile") + ivyDep("org.m:d:1.0", "compile->default") +
                                  ivyDep("org.m:j:1.0", "compile->master(*)"));
  for (const char* m : {"org.m:c:1.0", "org.m:d:1.0", "org.m:j:1.0"})
    maven.pom(m, deps({dep("org.m:cdep:1.0"), dep("org.m:rdep:1.0", "<scope>runtime</scope>"),
                       dep("org.m:tdep:1.0", "<scope>test</scope>")}));
  for (const char* m : {"org.m:cdep:1.0", "org.m:rdep:1.0", "org.m:tdep:1.0"}) maven.pom(m);
  for (const char* m : {"org.m:c:1.0", "org.m:d:1.0", "org.m:j:1.0", "org.m:cdep:1.0", "org.m:rdep:1.0"})
    maven.file(mavenJar(m).substr(maven.root().size() + 1), "jar");
  EXPECT_THAT(urls("org.i:app:1.0", {ivy.layout(), mavenLayout()}),
              ElementsAre(ivyJar("org.i:app:1.0"), mavenJar("org.m:c:1.0"), mavenJar("org.m:d:1.0"),
                          mavenJar("org.m:j:1.0"), mavenJar("org.m:cdep:1.0"), mavenJar("org.m:rdep:1.0")));
}

// A Maven module depends on Ivy ones; the highest version any of them asks
// for wins, wherever it is published.
TEST_F(IvyResolution, MavenAndIvyModulesMeetInOneGraph) {
  maven.pom("org.m:app:1.0", deps({dep("org.i:lib:1.0"), dep("org.s:shared:1.0")}));
  maven.file(mavenJar("org.m:app:1.0").substr(maven.root().size() + 1), "jar");
  // The Maven app asks for shared 1.0, which is in the Ivy tree, while lib asks for 2.0, which
  // exists only in the Maven tree. The winning version therefore also changes the repository the
  // jar comes from.
  ivy.module("org.i:lib:1.0", ivyDep("org.s:shared:2.0", "compile->default(compile)"));
  ivy.module("org.s:shared:1.0");
  maven.pom("org.s:shared:2.0");
  maven.file(mavenJar("org.s:shared:2.0").substr(maven.root().size() + 1), "jar");
  EXPECT_THAT(urls("org.m:app:1.0", {ivy.layout(), mavenLayout()}),
              ElementsAre(mavenJar("org.m:app:1.0"), ivyJar("org.i:lib:1.0"), mavenJar("org.s:shared:2.0")));
}

// A dependency may name the files it wants (a classifier, a type); excludes
// with a configuration apply only there.
TEST_F(IvyResolution, ArtifactsAndExcludesOfADependency) {
  ivy.module("org.i:app:1.0",
             ivyDep("org.i:lib:1.0", "compile->default", "",
                    "<artifact name=\"lib\" type=\"jar\" e:classifier=\"extra\"/><artifact name=\"lib\" type=\"jar\"/>"
                    "<exclude module=\"gone\" conf=\"compile\"/><exclude module=\"kept\" conf=\"test\"/>"));
  ivy.module("org.i:lib:1.0",
             ivyDep("org.i:gone:1.0", "compile->default") + ivyDep("org.i:kept:1.0", "compile->default"));
  ivy.file(IvyRepo::jar("org.i:lib:1.0", "extra"), "extra jar");
  ivy.module("org.i:gone:1.0");
  ivy.module("org.i:kept:1.0");
  EXPECT_THAT(urls("org.i:app:1.0", {ivy.layout()}),
              ElementsAre(ivyJar("org.i:app:1.0"), ivyJar("org.i:lib:1.0", "extra"), ivyJar("org.i:lib:1.0"),
                          ivyJar("org.i:kept:1.0")));
}

// An <artifact> with configurations belongs to those alone, among a module's
// publications and among the files a dependency names: a sources jar of type
// "jar" in "sources" stays off the class path.
TEST_F(IvyResolution, AnArtifactBelongsToItsConfigurationsAlone) {
  auto sources = [](const std::string& name) {
    return "<artifact name=\"" + name + "\" type=\"jar\" e:classifier=\"sources\" conf=\"sources\"/>";
  };
  ivy.module("org.i:app:1.0", ivyDep("org.i:lib:1.0", "compile->default;sources->sources", "",
                                     sources("lib") + "<artifact name=\"lib\" type=\"jar\" conf=\"compile\"/>"));
  ivy.module("org.i:lib:1.0");
  ivy.file(IvyRepo::jar("org.i:lib:1.0", "sources"), "sources of lib");
  std::string published = testing::ivyXml("org.i:pub:1.0", "");
  published.replace(published.find("</publications>"), 0, "    " + sources("pub") + "\n");
  ivy.descriptor("org.i:pub:1.0", published);
  ivy.file(IvyRepo::jar("org.i:pub:1.0"), "jar of pub");
  ivy.file(IvyRepo::jar("org.i:pub:1.0", "sources"), "sources of pub");
  EXPECT_THAT(urls("org.i:app:1.0", {ivy.layout()}), ElementsAre(ivyJar("org.i:app:1.0"), ivyJar("org.i:lib:1.0")));
  EXPECT_THAT(urls("org.i:pub:1.0", {ivy.layout()}), ElementsAre(ivyJar("org.i:pub:1.0")));
}

// Without <configurations> and <publications> a module has its one jar in
// "default"; dependencies without a mapping take every configuration.
TEST_F(IvyResolution, AMinimalDescriptor) {
  ivy.descriptor(
      "org.i:app:1.0",
      testing::ivyXml("org.i:app:1.0", "", "<dependencies><dependency name=\"lib\" rev=\"1.0\"/></dependencies>"));
  ivy.file(IvyRepo::jar("org.i:app:1.0"), "jar");
  ivy.module("org.i:lib:1.0");
  EXPECT_THAT(urls("org.i:app:1.0", {ivy.layout()}), ElementsAre(ivyJar("org.i:app:1.0"), ivyJar("org.i:lib:1.0")));
}

// The local Ivy cache keeps descriptors under a pattern of their own.
TEST_F(IvyResolution, TheIvyCacheLayout) {
  platform::SystemProperties::set("coursier.ivy.home", ivy.dir().string());
  maven::RepositoryLayout cache = layoutOf(ivy2Cache());
  platform::SystemProperties::remove("coursier.ivy.home");
  ivy.file("cache/org.i/app/ivy-1.0.xml",
           testing::ivyXml("org.i:app:1.0", ivyDep("org.i:lib:1.0", "compile->default")));
  ivy.file("cache/org.i/lib/ivy-1.0.xml", testing::ivyXml("org.i:lib:1.0", ""));
  ivy.file("cache/org.i/app/jars/app-1.0.jar", "jar");
  ivy.file("cache/org.i/lib/jars/lib-1.0.jar", "jar");
  EXPECT_EQ(cache.root, ivy.root() + "/cache");
  EXPECT_THAT(urls("org.i:app:1.0", {cache}),
              ElementsAre(cache.root + "/org.i/app/jars/app-1.0.jar", cache.root + "/org.i/lib/jars/lib-1.0.jar"));
}

// Every listed text must occur in the one error message. Both repositories are passed, so a module
// found nowhere has to name the Ivy descriptor as well as the Maven POM that were tried.
TEST_F(IvyResolution, FailuresNameTheIvyFiles) {
  ivy.descriptor("org.i:bad:1.0", "<html>soft 404</html>");
  // No revision of lib is published. Choosing from a range needs the folder that lists the
  // revisions, so the error names org.i/lib/ and not an ivy.xml.
  ivy.module("org.i:needsrange:1.0", ivyDep("org.i:lib:[1.0,2.0)", "compile->default"));
  // As a module name, ".." would become a path segment that climbs out of the organisation's
  // folder, so the name itself has to be refused.
  ivy.module("org.i:escapes:1.0", ivyDep("org.i:..:1.0", "compile->default"));
  struct Case {
    std::string coordinates;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"org.i:bad:1.0", {"Malformed ivy.xml " + ivy.root() + "/org.i/bad/1.0/ivys/ivy.xml"}},
      {"org.i:none:1.0",
       {"Error downloading org.i:none:1.0", "not found: " + ivy.root() + "/org.i/none/1.0/ivys/ivy.xml",
        "not found: " + maven.root() + "/org/i/none/1.0/none-1.0.pom"}},
      {"org.i:needsrange:1.0", {"Error downloading org.i:lib:[1.0,2.0)", "not found: " + ivy.root() + "/org.i/lib/"}},
      {"org.i:escapes:1.0", {"Invalid name '..' in org.i:..:1.0"}},
  };
  for (const Case& c : cases) {
    try {
      urls(c.coordinates, {ivy.layout(), mavenLayout()});
      ADD_FAILURE() << c.coordinates;
    } catch (const maven::ResolutionError& e) {
      // A missing message becomes an empty string, which makes the match fail instead of throwing
      // out of the handler.
      for (const std::string& m : c.messages) EXPECT_THAT(e.message().value_or(""), HasSubstr(m)) << c.coordinates;
    }
  }
}

}  // namespace
}  // namespace resolver::ivy
