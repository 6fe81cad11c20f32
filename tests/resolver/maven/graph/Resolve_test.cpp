/*
 * Runs whole resolutions over small generated repositories and compares the files, their order or
 * the exact error text. A test first writes its POMs with jar or repo, then hands roots to files,
 * run or failure, which call resolve with the fixture's source. Repository and source are new for
 * each test, but within one test they live on: a POM written again replaces the earlier one, and
 * the source keeps the list of requests over all runs. Modules that must not be visited are often
 * left without a POM, so that a wrong step ends in an error instead of passing unseen.
 */
#include "resolver/maven/graph/Resolve.hpp"

#include <gtest/gtest.h>

#include "platform/SystemProperties.hpp"
#include "resolver/maven/Fixtures.hpp"
#include "resolver/maven/FolderSource.hpp"

namespace resolver::maven {
namespace {

using testing::dep;
using testing::deps;
using testing::FixtureRepo;
using testing::FolderSource;
using testing::managed;
using testing::parentOf;

// Splits "group:artifact:version" into a dependency to start from. The version may be missing and
// is then empty, and it can be a range or a keyword such as "latest.release" as well. The two
// empty strings after it leave the remaining coordinates unset.
Dependency root(const std::string& coordinates, std::vector<Exclusion> exclusions = {}) {
  std::vector<std::string> p = testing::parts(coordinates);
  return {p[0], p[1], p.size() > 2 ? p[2] : "", "", "", std::move(exclusions)};
}

// A fixed environment, so that the machine's settings do not change results.
Params fixedParams() {
  Params params;
  // Tests that need more names add them to a copy with emplace, which would leave these three as
  // they are if it were given one of them again.
  params.systemProperties = {{"os.name", "Linux"}, {"os.arch", "amd64"}, {"path.separator", ":"}};
  return params;
}

// Holds one repository and one source per test. The helpers resolve against that single
// repository; tests that need several call resolve themselves.
class ResolveTest : public ::testing::Test {
 protected:
  // Lets a ResolutionError through, so an unexpected one fails the test with its own text.
  std::vector<ArtifactRef> run(const std::vector<Dependency>& roots, const Params& params = fixedParams()) {
    return resolve(roots, {repo.root()}, source, params);
  }
  // The file names of the result, in order.
  std::vector<std::string> files(const std::vector<Dependency>& roots, const Params& params = fixedParams()) {
    std::vector<std::string> out;
    // Cuts the path after its last slash: "org/x/d/1/d-1.jar" becomes "d-1.jar". Group and
    // directory are lost, so tests that care about them look at path or url() instead.
    for (const ArtifactRef& a : run(roots, params)) out.push_back(a.path.substr(a.path.rfind('/') + 1));
    return out;
  }
  // Gives back the message of the ResolutionError, or "no failure" when the resolution succeeds,
  // so that an unwanted success shows up as a plain text mismatch. Exceptions of other types are
  // not caught and fail the test.
  std::string failure(const std::vector<Dependency>& roots, const Params& params = fixedParams()) {
    try {
      run(roots, params);
    } catch (const ResolutionError& e) {
      return e.message().value_or("");
    }
    return "no failure";
  }
  // A jar project "org.x:NAME:VERSION" with `body`.
  void jar(const std::string& coordinates, const std::string& body = "") {
    // The body is pasted into the POM as raw XML after the packaging. Calling this again with the
    // same coordinates rewrites the POM, which several tests use to change a module halfway
    // through.
    repo.pom(coordinates, "<packaging>jar</packaging>" + body);
  }

  FixtureRepo repo;
  FolderSource source;
};

// Both roots come first, then a's b and c, then b's d, then c's e. The second mention of b under c
// and the way back from e to a add nothing, so the walk ends.
TEST_F(ResolveTest, ListsFilesBreadthFirstFromTheRoots) {
  jar("org.x:a:1", deps({"org.x:b:1", "org.x:c:1"}));
  jar("org.x:b:1", deps({"org.x:d:1"}));
  jar("org.x:c:1", deps({"org.x:e:1", "org.x:b:1"}));
  jar("org.x:d:1");
  jar("org.x:e:1", deps({"org.x:a:1"}));  // a cycle back to the root
  jar("org.x:f:1");
  EXPECT_EQ(files({root("org.x:a:1"), root("org.x:f:1")}),
            (std::vector<std::string>{"a-1.jar", "f-1.jar", "b-1.jar", "c-1.jar", "d-1.jar", "e-1.jar"}));
  std::vector<ArtifactRef> refs = run({root("org.x:d:1")});
  ASSERT_EQ(refs.size(), 1u);
  // Compares the whole reference, with its repository, flags and coordinates, where the other
  // checks mostly look at file names.
  EXPECT_EQ(refs[0], (ArtifactRef{repo.root(), "org/x/d/1/d-1.jar", false, false, "org.x:d:1"}));
}

// lib 1.0 is asked for one step below the root and 1.2 three steps below, and 1.2 wins. It takes
// the place of the first request, before b, and old-only vanishes because nothing but lib 1.0 asks
// for it.
TEST_F(ResolveTest, TheHighestRequestedVersionWinsWhateverItsDepth) {
  jar("org.x:a:1", deps({"org.x:lib:1.0", "org.x:b:1"}));
  jar("org.x:b:1", deps({"org.x:c:1"}));
  jar("org.x:c:1", deps({"org.x:lib:1.2"}));
  jar("org.x:lib:1.0", deps({"org.x:old-only:1"}));
  jar("org.x:lib:1.2");
  jar("org.x:old-only:1");
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-1.2.jar", "b-1.jar", "c-1.jar"}));
}

TEST_F(ResolveTest, AVersionThatLosesTakesItsDependenciesAlong) {
  // At first x 1 asks for z 5. Then y asks for x 2, x 1 drops out, and its request for z 5 goes
  // with it, so z falls back to 3. Keeping the highest version seen so far, without starting again
  // from the requests that remain, would give z-5.jar.
  jar("org.x:a:1", deps({"org.x:x:1", "org.x:y:1", "org.x:z:3"}));
  jar("org.x:y:1", deps({"org.x:x:2"}));
  jar("org.x:x:1", deps({"org.x:z:5", "org.x:only-old:1"}));
  jar("org.x:x:2");
  for (const char* m : {"org.x:z:3", "org.x:z:5", "org.x:only-old:1"}) jar(m);
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "x-2.jar", "y-1.jar", "z-3.jar"}));
  // Nor do the conflicts and bad versions of a version that lost.
  jar("org.x:a2:1", deps({"org.x:x:1", "org.x:y:1", "org.x:lib:3"}));
  // Replaces the x 1 from above. Its range for lib would conflict with lib 3, and "[1," does not
  // parse, but neither matters once x 2 has won.
  jar("org.x:x:1", deps({"org.x:lib:[1,2)", "org.x:bad:[1,"}));
  jar("org.x:lib:3");
  EXPECT_EQ(files({root("org.x:a2:1")}), (std::vector<std::string>{"a2-1.jar", "x-2.jar", "y-1.jar", "lib-3.jar"}));

  // b 1 leads to b 2 through c, and b 2 no longer leads to c: no version of b
  // is ever consistent.
  jar("org.x:root:1", deps({"org.x:b:1"}));
  jar("org.x:b:1", deps({"org.x:c:1"}));
  jar("org.x:c:1", deps({"org.x:b:2"}));
  jar("org.x:b:2");
  // The limit on rounds is what ends this case: each choice of b undoes the reason for it, so
  // without a limit the resolution would go on for ever.
  EXPECT_EQ(failure({root("org.x:root:1")}), "Resolution did not settle after 200 rounds");
}

TEST_F(ResolveTest, AMissingVersionThatLosesDoesNotMatter) {
  jar("org.x:a:1", deps({"org.x:lib:1.0", "org.x:b:1"}));
  jar("org.x:b:1", deps({"org.x:lib:2.0"}));
  jar("org.x:lib:2.0");  // lib 1.0 is nowhere
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-2.0.jar", "b-1.jar"}));
  // Two modules are missing here, and the error names the first one.
  jar("org.x:c:1", deps({"org.x:b:1", "org.x:gone:1", "org.x:gone-too:1"}));
  EXPECT_EQ(failure({root("org.x:c:1")}),
            "Error downloading org.x:gone:1\n  not found: " + repo.root() + "/org/x/gone/1/gone-1.pom");
}

// The upper bound shuts out 2.0 although its POM is there. Of the versions left 1.9 is the
// highest, but its POM is missing, so the choice moves down to 1.5.
TEST_F(ResolveTest, RangesPickTheHighestListedVersionThatExists) {
  jar("org.x:a:1", deps({"org.x:lib:[1.0,2.0)"}));
  repo.metadata("org.x:lib", {"0.9", "1.0", "1.5", "1.9", "2.0"});
  jar("org.x:lib:1.0");
  jar("org.x:lib:1.5");
  jar("org.x:lib:2.0");  // 1.9 is listed but has no POM
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-1.5.jar"}));
  auto changing = source.changing();
  // The list of versions can grow, and with it the answer for a range, so the source must count
  // the metadata file among the files that may change.
  EXPECT_NE(std::find(changing.begin(), changing.end(), repo.root() + "/org/x/lib/maven-metadata.xml"), changing.end());

  // "1.0+" takes in 1.0.1 and 1.0.3 but not 1.1, although 1.1 has a POM too. 1.0.1 has none, and
  // is not needed since 1.0.3 is higher and exists.
  jar("org.x:b:1", deps({"org.x:lib:[1.0,2.0)", "org.x:lib2:1.0+"}));
  repo.metadata("org.x:lib2", {"1.0.1", "1.0.3", "1.1"});
  jar("org.x:lib2:1.0.3");
  jar("org.x:lib2:1.1");
  jar("org.x:lib:0.9");
  jar("org.x:c:1", deps({"org.x:b:1", "org.x:lib:0.9"}));  // 0.9 lies below the range: the range wins
  EXPECT_EQ(files({root("org.x:c:1")}),
            (std::vector<std::string>{"c-1.jar", "b-1.jar", "lib-1.5.jar", "lib2-1.0.3.jar"}));
}

// The release keyword follows the version the metadata names as its release, 1.5. The integration
// keyword takes the highest one, 2.0-rc1, which is not the last in the list, and the stable
// keyword passes over that release candidate.
TEST_F(ResolveTest, LatestKeywordsReadTheMetadata) {
  repo.metadata("org.x:lib", {"1.0", "2.0-rc1", "1.5"}, "1.5");
  for (const char* v : {"1.0", "1.5", "2.0-rc1"}) jar(std::string("org.x:lib:") + v);
  EXPECT_EQ(files({root("org.x:lib:latest.release")}), std::vector<std::string>{"lib-1.5.jar"});
  EXPECT_EQ(files({root("org.x:lib:latest.integration")}), std::vector<std::string>{"lib-2.0-rc1.jar"});
  EXPECT_EQ(files({root("org.x:lib:latest.stable")}), std::vector<std::string>{"lib-1.5.jar"});
}

TEST_F(ResolveTest, AVersionPickedFromTheMetadataStandsForItselfWhateverItLooksLike) {
  // Each of these reads like the start of a range or a whole one. If the picked text were parsed
  // again as a constraint, "[1.5" would be invalid and "[1.0,2.0]" could lead to lib 1.0 instead
  // of the version of that very name.
  for (const char* odd : {"[1.5", "(2.0", "[1.0,2.0]"}) {
    repo.metadata("org.x:lib", {"1.0", odd}, odd);
    jar("org.x:lib:1.0");
    jar(std::string("org.x:lib:") + odd);
    EXPECT_EQ(files({root("org.x:lib:latest.release")}), std::vector<std::string>{std::string("lib-") + odd + ".jar"});
  }
}

// Goes through the ways a version can fail in turn: no metadata at all, metadata without a fitting
// version, a constraint that does not parse, and requests that exclude each other. The first two
// name the metadata file, the others the POM that asked.
TEST_F(ResolveTest, VersionErrorsNameTheModuleAndWhatWasTried) {
  jar("org.x:c:1", deps({"org.x:lib:[3.0,)"}));
  EXPECT_EQ(failure({root("org.x:c:1")}),
            "Error downloading org.x:lib:[3.0,)\n  not found: " + repo.root() + "/org/x/lib/maven-metadata.xml");
  repo.metadata("org.x:lib", {"1.0"});
  EXPECT_EQ(failure({root("org.x:c:1")}), "Error downloading org.x:lib:[3.0,)\n  No version available in [3.0,) (" +
                                              repo.root() + "/org/x/lib/maven-metadata.xml)");
  jar("org.x:d:1", deps({"org.x:lib:[3.0"}));
  EXPECT_EQ(failure({root("org.x:d:1")}), "Invalid version constraint '[3.0' of org.x:lib in org.x:d:1");

  repo.metadata("org.x:lib", {"1.0", "3.0"});
  jar("org.x:lib:1.0");
  jar("org.x:lib:3.0");
  // a's own [3.0,) is met before b's [1.0,2.0), yet it stands last in the message: the lines do
  // not follow the order of the walk.
  jar("org.x:a:1", deps({"org.x:lib:[3.0,)", "org.x:b:1"}));
  jar("org.x:b:1", deps({"org.x:lib:[1.0,2.0)"}));
  EXPECT_EQ(failure({root("org.x:a:1")}),
            "Conflicting dependencies on org.x:lib:\n"
            "  [1.0,2.0) (from org.x:b:1)\n"
            "  [3.0,) (from org.x:a:1)");
  // A plain version can conflict as well: 3.0 lies above the range, and a range does not give way
  // to a higher request.
  jar("org.x:e:1", deps({"org.x:lib:[1.0,2.0)", "org.x:lib3:1"}));
  jar("org.x:lib3:1", deps({"org.x:lib:3.0"}));
  EXPECT_EQ(failure({root("org.x:e:1")}),
            "Conflicting dependencies on org.x:lib:\n"
            "  3.0 (from org.x:lib3:1)\n"
            "  [1.0,2.0) (from org.x:e:1)");
}

TEST_F(ResolveTest, MissingModulesNameEveryUrlTried) {
  FixtureRepo second;
  jar("org.x:a:1", deps({"org.x:gone:1"}));
  // Requests below this root fail as a broken connection would, not as a missing file, so the
  // message has to show both kinds of line.
  source.failing = {"file:/nowhere"};
  try {
    resolve({root("org.x:a:1")}, {repo.root(), second.root(), "file:/nowhere"}, source, fixedParams());
    // FAIL returns from the test and throws nothing, so the catch below does not swallow it.
    FAIL();
  } catch (const ResolutionError& e) {
    EXPECT_EQ(e.typeName(), "resolver.maven.ResolutionError");
    EXPECT_EQ(e.message(),
              "Error downloading org.x:gone:1\n"
              "  not found: " +
                  repo.root() +
                  "/org/x/gone/1/gone-1.pom\n"
                  "  not found: " +
                  second.root() +
                  "/org/x/gone/1/gone-1.pom\n"
                  "  download error: connection refused while downloading file:/nowhere/org/x/gone/1/gone-1.pom");
  }
}

// The repository is chosen for each module by itself. a is found in the second one only, but its
// dependency b, which both have, still comes from the first and not from where a was found.
TEST_F(ResolveTest, EachModuleComesFromTheFirstRepositoryThatHasIt) {
  FixtureRepo second;
  second.pom("org.x:a:1", "<packaging>jar</packaging>" + deps({"org.x:b:1"}));
  second.pom("org.x:b:1", "<packaging>jar</packaging>");
  jar("org.x:b:1");
  std::vector<ArtifactRef> refs = resolve({root("org.x:a:1")}, {repo.root(), second.root()}, source, fixedParams());
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].url(), second.root() + "/org/x/a/1/a-1.jar");
  EXPECT_EQ(refs[1].url(), repo.root() + "/org/x/b/1/b-1.jar");
}

// The test, provided, system and optional dependencies get no POM here, so following one of them
// would end in a download error.
TEST_F(ResolveTest, OnlyCompileAndRuntimeDependenciesThatAreNotOptionalFollow) {
  jar("org.x:a:1",
      deps({dep("org.x:compile:1", "<scope>compile</scope>"), dep("org.x:runtime:1", "<scope>runtime</scope>"),
            dep("org.x:test:1", "<scope>test</scope>"), dep("org.x:provided:1", "<scope>provided</scope>"),
            dep("org.x:system:1", "<scope>system</scope>"), dep("org.x:optional:1", "<optional>true</optional>"),
            "org.x:plain:1"}));
  for (const char* m : {"compile", "runtime", "plain"}) jar(std::string("org.x:") + m + ":1");
  EXPECT_EQ(files({root("org.x:a:1")}),
            (std::vector<std::string>{"a-1.jar", "compile-1.jar", "runtime-1.jar", "plain-1.jar"}));
}

TEST_F(ResolveTest, ExclusionsCutSubtreesAndAccumulate) {
  // The exclusion on b holds for all that lies below b: it cuts org.y:one there and org.y:two one
  // step further down, under d. Neither has a POM, so reaching them would fail the run.
  jar("org.x:a:1", deps({dep("org.x:b:1",
                             "<exclusions><exclusion><groupId>org.y</groupId><artifactId>*</artifactId>"
                             "</exclusion></exclusions>"),
                         "org.x:c:1"}));
  jar("org.x:b:1", deps({"org.y:one:1", "org.x:d:1"}));
  jar("org.x:d:1", deps({"org.y:two:1", "org.z:three:1"}));
  jar("org.x:c:1", deps({"org.z:three:1"}));
  jar("org.z:three:1");
  EXPECT_EQ(files({root("org.x:a:1")}),
            (std::vector<std::string>{"a-1.jar", "b-1.jar", "c-1.jar", "d-1.jar", "three-1.jar"}));
  // The root's exclusion has to be added to the one on b. If one replaced the other, either three
  // or the missing org.y modules would be reached.
  EXPECT_EQ(files({root("org.x:a:1", {{"org.z", "three"}})}),
            (std::vector<std::string>{"a-1.jar", "b-1.jar", "c-1.jar", "d-1.jar"}));
  // Excluding everything still leaves the root itself, since exclusions apply to what lies below
  // it.
  EXPECT_EQ(files({root("org.x:a:1", {{"*", "*"}})}), std::vector<std::string>{"a-1.jar"});
}

// Names in an inherited entry are expanded with the values of the POM that inherits. The
// grandparent manages lib as ${lib.version}, the child sets that to 1.1, and the parent sets
// other.version to 4. Expanding in the grandparent already would give lib 1.0 and other 3. The
// inherited dependency is listed after the child's own.
TEST_F(ResolveTest, ParentsGiveCoordinatesPropertiesDependenciesAndManagement) {
  repo.pom("org.p:grand:1",
           "<packaging>pom</packaging><properties><lib.version>1.0</lib.version>"
           "<other.version>3</other.version></properties>" +
               managed({"org.x:lib:${lib.version}", "org.x:other:${other.version}"}) + deps({"org.x:inherited:1"}));
  repo.pom("org.p:parent:2", parentOf("org.p:grand:1") + "<packaging>pom</packaging>" +
                                 "<properties><other.version>4</other.version></properties>");
  repo.childPom(
      "org.p:child:2",
      parentOf("org.p:parent:2") + "<packaging>jar</packaging><properties><lib.version>1.1</lib.version></properties>" +
          deps({"org.x:lib", "org.x:other", "org.x:self:${project.version}", "org.x:par:${project.parent.version}"}));
  for (const char* m : {"org.x:lib:1.1", "org.x:other:4", "org.x:inherited:1", "org.x:self:2", "org.x:par:2"}) jar(m);
  EXPECT_EQ(files({root("org.p:child:2")}), (std::vector<std::string>{"child-2.jar", "lib-1.1.jar", "other-4.jar",
                                                                      "self-2.jar", "par-2.jar", "inherited-1.jar"}));
}

// Covers a parent that cannot be found, where the message names the child too, parents that lead
// back to the start, and a parent without a version, which is refused although a version 1 of it
// is in the repository.
TEST_F(ResolveTest, ParentErrors) {
  repo.pom("org.p:orphan:1", parentOf("org.p:missing:7"));
  EXPECT_EQ(failure({root("org.p:orphan:1")}),
            "Error downloading org.p:missing:7, the parent of org.p:orphan:1\n"
            "  not found: " +
                repo.root() + "/org/p/missing/7/missing-7.pom");
  repo.pom("org.p:one:1", parentOf("org.p:two:1"));
  repo.pom("org.p:two:1", parentOf("org.p:one:1"));
  EXPECT_EQ(failure({root("org.p:one:1")}),
            "Cycle in the parents of org.p:one:1: org.p:one:1 -> org.p:two:1 -> org.p:one:1");
  repo.pom("org.p:vague:1", "<parent><groupId>org.p</groupId><artifactId>two</artifactId></parent>");
  EXPECT_EQ(failure({root("org.p:vague:1")}),
            "No parent version found in " + repo.root() + "/org/p/vague/1/vague-1.pom");
}

// own-wins is 2 in the POM and 1 in the BOM, and bom-wins is 1 in the BOM and 2 in the parent. The
// second pair shows that rank decides and not the higher number. ${v} takes its value from the
// BOM's own properties, and from-nested arrives through a BOM that the first BOM imports.
TEST_F(ResolveTest, ImportedBomsRankBetweenOwnAndParentManagement) {
  repo.pom("org.b:bom:1", "<packaging>pom</packaging><properties><v>9</v></properties>" +
                              managed({"org.x:from-bom:${v}", "org.x:own-wins:1", "org.x:bom-wins:1",
                                       dep("org.b:nested:1", "<type>pom</type><scope>import</scope>")}));
  repo.pom("org.b:nested:1", "<packaging>pom</packaging>" + managed({"org.x:from-nested:5"}));
  repo.pom("org.p:parent:1", "<packaging>pom</packaging>" + managed({"org.x:bom-wins:2", "org.x:from-parent:3"}));
  repo.pom("org.x:a:1",
           parentOf("org.p:parent:1") + "<packaging>jar</packaging>" +
               managed({"org.x:own-wins:2", dep("org.b:bom:1", "<type>pom</type><scope>import</scope>")}) +
               deps({"org.x:from-bom", "org.x:own-wins", "org.x:bom-wins", "org.x:from-parent", "org.x:from-nested"}));
  for (const char* m :
       {"org.x:from-bom:9", "org.x:own-wins:2", "org.x:bom-wins:1", "org.x:from-parent:3", "org.x:from-nested:5"})
    jar(m);
  EXPECT_EQ(files({root("org.x:a:1")}),
            (std::vector<std::string>{"a-1.jar", "from-bom-9.jar", "own-wins-2.jar", "bom-wins-1.jar",
                                      "from-parent-3.jar", "from-nested-5.jar"}));
  // The two BOMs import each other. The message starts at the POM that led there, although that
  // POM is not part of the cycle.
  repo.pom("org.b:loop:1",
           "<packaging>pom</packaging>" + managed({dep("org.b:loop2:1", "<type>pom</type><scope>import</scope>")}));
  repo.pom("org.b:loop2:1",
           "<packaging>pom</packaging>" + managed({dep("org.b:loop:1", "<type>pom</type><scope>import</scope>")}));
  jar("org.x:b:1", managed({dep("org.b:loop:1", "<type>pom</type><scope>import</scope>")}));
  EXPECT_EQ(failure({root("org.x:b:1")}),
            "Cycle in the imported BOMs of org.x:b:1: org.x:b:1 -> org.b:loop:1 -> org.b:loop2:1 -> org.b:loop:1");
}

// An import written among the dependencies brings its BOM's management as
// one under <dependencyManagement> would, and no file of its own.
TEST_F(ResolveTest, ABomImportedAmongTheDependenciesManagesVersions) {
  repo.pom("org.b:bom:1", "<packaging>pom</packaging>" + managed({"org.x:from-bom:9", "org.x:own-wins:1"}));
  // own-wins is managed by both, and the POM's own entry still beats the imported one, just as it
  // does for a BOM under management.
  jar("org.x:a:1", managed({"org.x:own-wins:2"}) + deps({dep("org.b:bom:1", "<type>pom</type><scope>import</scope>"),
                                                         "org.x:from-bom", "org.x:own-wins"}));
  for (const char* m : {"org.x:from-bom:9", "org.x:own-wins:2"}) jar(m);
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "from-bom-9.jar", "own-wins-2.jar"}));
}

TEST_F(ResolveTest, ManagementFromAboveOverridesDeclaredVersionsBelow) {
  // app's management lowers as well as raises: lib becomes 2 although mid manages 3, so management
  // is not settled by taking the highest version.
  jar("org.x:app:1", managed({"org.x:lib:2"}) + deps({"org.x:mid:1"}));
  jar("org.x:mid:1", managed({"org.x:lib:3"}) + deps({"org.x:lib:1", "org.x:low:1"}));
  jar("org.x:low:1", deps({"org.x:lib:1.5"}));
  for (const char* m : {"org.x:lib:1", "org.x:lib:2", "org.x:lib:3"}) jar(m);
  // app's management governs mid's own dependency; mid's governs low's,
  // unless app's (closer to the root) says otherwise.
  EXPECT_EQ(files({root("org.x:app:1")}),
            (std::vector<std::string>{"app-1.jar", "mid-1.jar", "lib-2.jar", "low-1.jar"}));
  // With mid as the root, its management turns low's 1.5 into 3, which is then the highest request
  // for lib whatever mid's own declared 1 amounts to.
  EXPECT_EQ(files({root("org.x:mid:1")}), (std::vector<std::string>{"mid-1.jar", "lib-3.jar", "low-1.jar"}));
}

TEST_F(ResolveTest, ProfilesWithTheActivationsRealPomsUse) {
  // Gives each profile a single dependency of its own, so the resulting files tell which profiles
  // were active. The modules called "never" have no POM, so a profile that is wrongly active fails
  // the run.
  auto profile = [](const std::string& activation, const std::string& dependency) {
    return "<profile><activation>" + activation + "</activation>" + deps({dependency}) + "</profile>";
  };
  jar("org.x:a:1",
      "<properties><flavour>full</flavour></properties><profiles>" +
          profile("<property><name>flavour</name><value>full</value></property>", "org.x:by-pom-property:1") +
          profile("<property><name>!skip.it</name></property>", "org.x:by-absent-property:1") +
          profile("<property><name>os.name</name><value>Linux</value></property>", "org.x:by-system-property:1") +
          profile("<property><name>user.region</name></property>", "org.x:never6:1") +
          profile("<property><name>flavour</name><value>!full</value></property>", "org.x:never1:1") +
          profile("<os><family>unix</family></os>", "org.x:on-unix:1") +
          profile("<os><family>windows</family></os>", "org.x:never2:1") +
          profile("<os><name>linux</name><arch>!x86</arch></os>", "org.x:on-linux:1") +
          profile("<jdk>[11,)</jdk>", "org.x:on-jdk11:1") + profile("<jdk>1.8</jdk>", "org.x:never3:1") +
          profile("<file><exists>pom.xml</exists></file>", "org.x:never4:1") + profile("", "org.x:never5:1") +
          "</profiles>");
  jar("org.x:b:1",
      "<profiles>" + profile("<activeByDefault>true</activeByDefault>", "org.x:by-default:1") + "</profiles>");
  // A profile that is active by default counts while no other profile of the same POM is active.
  // With JDK 17.0.15 the <jdk>17</jdk> profile switches c-default off, and without a JDK version
  // c-default comes back.
  jar("org.x:c:1", "<profiles>" + profile("<activeByDefault>true</activeByDefault>", "org.x:c-default:1") +
                       profile("<jdk>17</jdk>", "org.x:on-jdk17:1") + "</profiles>");
  for (const char* m : {"by-pom-property", "by-absent-property", "by-system-property", "on-unix", "on-linux",
                        "on-jdk11", "by-default", "on-jdk17", "c-default"})
    jar(std::string("org.x:") + m + ":1");
  Params params = fixedParams();
  // The profile that asks for user.region stays off even though the name is given here, while the
  // one on os.name is on: not every system property handed in reaches the activation.
  params.systemProperties->emplace("user.region", "GB");
  // Matches the range [11,) and the prefix 17, but not 1.8.
  params.jdkVersion = "17.0.15";
  EXPECT_EQ(files({root("org.x:a:1"), root("org.x:b:1"), root("org.x:c:1")}, params),
            (std::vector<std::string>{"a-1.jar", "b-1.jar", "c-1.jar", "by-pom-property-1.jar",
                                      "by-absent-property-1.jar", "by-system-property-1.jar", "on-unix-1.jar",
                                      "on-linux-1.jar", "on-jdk11-1.jar", "by-default-1.jar", "on-jdk17-1.jar"}));
  params.jdkVersion.reset();  // without a JDK version, <jdk> profiles are off
  EXPECT_EQ(files({root("org.x:c:1")}, params), (std::vector<std::string>{"c-1.jar", "c-default-1.jar"}));
}

// The active profile has to be merged in before names are expanded: its v of 2 replaces the POM's
// 1 for a dependency declared outside the profile. other has no version of its own and gets 7 from
// the profile's management.
TEST_F(ResolveTest, ProfilesContributePropertiesAndManagement) {
  jar("org.x:a:1", "<properties><v>1</v></properties>" + deps({"org.x:lib:${v}", "org.x:other"}) +
                       "<profiles><profile><activation><activeByDefault>true</activeByDefault></activation>"
                       "<properties><v>2</v></properties>" +
                       managed({"org.x:other:7"}) + "</profile></profiles>");
  jar("org.x:lib:2");
  jar("org.x:other:7");
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-2.jar", "other-7.jar"}));
}

// ${...} reads the POMs' own properties only: names that the launcher's
// system properties or environment hold (a proxy password, a token) stay as
// written, so no secret reaches a request path or a message.
TEST_F(ResolveTest, NeitherSystemPropertiesNorTheEnvironmentAreExpanded) {
  const std::vector<std::string> names = {"env.ZELK_TEST_TOKEN", "http.proxyPassword", "https.proxyPassword",
                                          "user.home", "user.name"};
  Params params = fixedParams();
  // Puts a value under each name that would be easy to spot if it were expanded.
  for (const std::string& name : names) params.systemProperties->emplace(name, "secret-" + name);
  // The environment and the process's system properties belong to the whole test program, so both
  // are put back at the end. Otherwise later tests in the same process would see them.
  setenv("ZELK_TEST_TOKEN", "secret-token", 1);
  platform::SystemProperties::set("http.proxyPassword", "secret-process");
  for (const std::string& name : names) {
    jar("org.x:a:1", deps({"org.x:leak-${" + name + "}:1"}));
    // Resolves once with the parameters that hold the planted values and once with default ones,
    // so that a name could also be looked up in the process itself.
    for (const Params& p : {params, Params{}}) {
      std::string failed = failure({root("org.x:a:1")}, p);
      EXPECT_EQ(failed, "Error downloading org.x:leak-${" + name + "}:1\n  not found: " + repo.root() +
                            "/org/x/leak-${" + name + "}/1/leak-${" + name + "}-1.pom");
    }
  }
  // The messages show what failed; this looks at all requested URLs as well, including those that
  // were found.
  for (const std::string& url : source.requests()) EXPECT_EQ(url.find("secret"), std::string::npos) << url;
  platform::SystemProperties::remove("http.proxyPassword");
  unsetenv("ZELK_TEST_TOKEN");

  // p and q refer to each other, so expanding them would never end. The error lists the chain back
  // to the name it began with.
  jar("org.x:b:1", "<properties><p>${q}</p><q>${p}</q></properties>" + deps({"org.x:lib:${p}"}));
  EXPECT_EQ(failure({root("org.x:b:1")}), "Cycle in the properties of org.x:b:1: p -> q -> p");
}

TEST_F(ResolveTest, RelocatedModulesStandForTheirTarget) {
  // The relocation names a new group alone, so artifact and version carry over and org.old:lib:1
  // becomes org.new:lib:1, along with that module's dependencies.
  repo.pom("org.old:lib:1",
           "<distributionManagement><relocation><groupId>org.new</groupId>"
           "</relocation></distributionManagement>");
  jar("org.new:lib:1", deps({"org.x:dep:1"}));
  jar("org.x:dep:1");
  jar("org.x:a:1", deps({"org.old:lib:1"}));
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-1.jar", "dep-1.jar"}));
  // The file is called lib-1.jar under either group, so the path is what proves the move.
  EXPECT_EQ(run({root("org.x:a:1")})[1].path, "org/new/lib/1/lib-1.jar");
}

TEST_F(ResolveTest, AVersionRelocatedToAnotherVersionOfItsModuleStandsForIt) {
  // Group and artifact are left out, so the target is another version of the same module. The old
  // and the new version must then not compete as two requests would.
  repo.pom("org.x:lib:1.5",
           "<distributionManagement><relocation><version>real</version>"
           "</relocation></distributionManagement>");
  jar("org.x:lib:real", deps({"org.x:dep:1"}));
  jar("org.x:dep:1");
  jar("org.x:a:1", deps({"org.x:lib:1.5"}));
  // "real" orders below 1.5: without the move, 1.5 would win and give nothing.
  EXPECT_EQ(files({root("org.x:a:1")}), (std::vector<std::string>{"a-1.jar", "lib-real.jar", "dep-1.jar"}));
}

// Packaging decides whether a jar must exist. bundle, maven-plugin and unstated packaging give a
// required jar, while pom and war give one marked optional. The type and classifier of a
// dependency choose the file: test-jar becomes lib-1-tests.jar, linux becomes lib-1-linux.jar, and
// zip adds no entry. The plain lib-1.jar is absent because nothing asks for it.
TEST_F(ResolveTest, PackagingTypesAndClassifiers) {
  repo.pom("org.x:bundle:1", "<packaging>bundle</packaging>");
  repo.pom("org.x:plugin:1", "<packaging>maven-plugin</packaging>");
  repo.pom("org.x:parentish:1", "<packaging>pom</packaging>" + deps({"org.x:bundle:1"}));
  repo.pom("org.x:unstated:1");
  repo.pom("org.x:war:1", "<packaging>war</packaging>");
  jar("org.x:lib:1");
  jar("org.x:a:1",
      deps({"org.x:bundle:1", "org.x:plugin:1", "org.x:parentish:1", "org.x:unstated:1", "org.x:war:1",
            dep("org.x:lib:1", "<type>test-jar</type>"), dep("org.x:lib:1", "<classifier>linux</classifier>"),
            dep("org.x:lib:1", "<type>zip</type>")}));
  std::vector<std::pair<std::string, bool>> got;
  for (const ArtifactRef& a : run({root("org.x:a:1")}))
    got.emplace_back(a.path.substr(a.path.rfind('/') + 1), a.optional);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"a-1.jar", false},
                                                            {"bundle-1.jar", false},
                                                            {"plugin-1.jar", false},
                                                            {"parentish-1.jar", true},
                                                            {"unstated-1.jar", false},
                                                            {"war-1.jar", true},
                                                            {"lib-1-tests.jar", false},
                                                            {"lib-1-linux.jar", false}}));
}

// The directory keeps the name 1.0-SNAPSHOT while the files in it carry the timestamp and build
// number. The POM exists under the timestamped name alone, so the metadata has to be read before
// it can be found. The reference keeps the coordinates as requested, and its first flag is true,
// unlike for the release in the first test.
TEST_F(ResolveTest, SnapshotsUseTheFileNamesTheirMetadataGives) {
  std::string dir = "org/x/snap/1.0-SNAPSHOT/";
  repo.file(dir + "maven-metadata.xml",
            "<metadata><versioning><snapshot><timestamp>20240101.120000</timestamp><buildNumber>3</buildNumber>"
            "</snapshot><snapshotVersions>"
            "<snapshotVersion><extension>jar</extension><value>1.0-20240101.120000-3</value></snapshotVersion>"
            "<snapshotVersion><extension>pom</extension><value>1.0-20240101.120000-3</value></snapshotVersion>"
            "</snapshotVersions></versioning></metadata>");
  repo.file(dir + "snap-1.0-20240101.120000-3.pom",
            "<project><groupId>org.x</groupId><artifactId>snap</artifactId><version>1.0-SNAPSHOT</version>"
            "<packaging>jar</packaging></project>");
  std::vector<ArtifactRef> refs = run({root("org.x:snap:1.0-SNAPSHOT")});
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0],
            (ArtifactRef{repo.root(), dir + "snap-1.0-20240101.120000-3.jar", true, false, "org.x:snap:1.0-SNAPSHOT"}));
}

TEST_F(ResolveTest, NamesThatWouldLeaveTheRepositoryAreRefused) {
  struct Case {
    std::string dependency, error;
  };
  // The first four are refused for the coordinates themselves. The classifier is refused later,
  // once lib's POM has been read and the file name is to be built, so that message names the POM.
  const std::vector<Case> cases = {
      {dep("org.x:lib:../../../etc"), "Invalid name '../../../etc' in org.x:lib:../../../etc"},
      {dep("org.x:..:1"), "Invalid name '..' in org.x:.."},
      {dep("org.x:a\\b:1"), "Invalid name 'a\\b' in org.x:a\\b"},
      {dep("org/x:lib:1"), "Invalid name 'org/x' in org/x:lib"},
      {dep("org.x:lib:1", "<classifier>../../../../secret</classifier>"),
       "Invalid name '../../../../secret' in org.x:lib:1 (" + repo.root() + "/org/x/lib/1/lib-1.pom)"},
  };
  jar("org.x:lib:1");
  for (const Case& c : cases) {
    jar("org.x:a:1", deps({c.dependency}));
    EXPECT_EQ(failure({root("org.x:a:1")}), c.error) << c.dependency;
  }
  // An error alone would not show that the name was stopped in time; no requested URL may contain
  // it either.
  for (const std::string& url : source.requests()) EXPECT_EQ(url.find(".."), std::string::npos) << url;
}

TEST_F(ResolveTest, EndlessChainsStopWithAnError) {
  // Each POM names a new parent, a new BOM or a new property.
  std::string properties = "<properties>";
  // No name in these chains repeats, so the check for cycles never applies and only the limits on
  // depth can stop them. The last parent and the last BOM point to a POM that does not exist,
  // which is not reached.
  for (int i = 0; i < 200; ++i) {
    repo.pom("org.p:p" + std::to_string(i) + ":1", parentOf("org.p:p" + std::to_string(i + 1) + ":1"));
    repo.pom("org.b:b" + std::to_string(i) + ":1",
             managed({dep("org.b:b" + std::to_string(i + 1) + ":1", "<type>pom</type><scope>import</scope>")}));
    properties += "<p" + std::to_string(i) + ">${p" + std::to_string(i + 1) + "}</p" + std::to_string(i) + ">";
  }
  // p200 has a value, so this chain does end and could be expanded. It is refused because it is
  // deeper than 100, and the message names the property at which the limit was hit.
  jar("org.x:props:1", properties + "<p200>1</p200></properties>" + deps({"org.x:lib:${p0}"}));
  EXPECT_EQ(failure({root("org.p:p0:1")}), "org.p:p0:1 has more than 64 parents");
  EXPECT_EQ(failure({root("org.b:b0:1")}), "The BOM imports of org.b:b0:1 nest more than 64 deep");
  EXPECT_EQ(failure({root("org.x:props:1")}), "The properties of org.x:props:1 nest more than 100 deep, at p100");
}

TEST_F(ResolveTest, MalformedFilesAreNamed) {
  repo.file("org/x/bad/1/bad-1.pom", "<project>\n<groupId>org.x</groupId>\n<oops></project>");
  EXPECT_EQ(failure({root("org.x:bad:1")}),
            "Malformed POM " + repo.root() + "/org/x/bad/1/bad-1.pom: Start-end tags mismatch at line 3");
  repo.file("org/x/html/1/html-1.pom", "<html></html>");
  EXPECT_EQ(failure({root("org.x:html:1")}),
            "Malformed POM " + repo.root() + "/org/x/html/1/html-1.pom: no <project> element");
}

}  // namespace
}  // namespace resolver::maven
