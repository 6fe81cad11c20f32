#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "resolver/maven/FolderSource.hpp"
#include "resolver/maven/graph/Resolve.hpp"

// Real POMs from the Debian Maven repository, resolved by us and by Maven
// itself (offline, over the same folder).
namespace resolver::maven {
namespace {

const std::string kRepository = "/usr/share/maven-repo";

struct Coordinates {
  std::string groupId, artifactId, version;
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, separator);)
    if (!item.empty()) out.push_back(item);
  return out;
}

// Maven's own class path of one artifact: dependency:build-classpath over a
// project that depends on it alone.
std::vector<std::string> mavenClassPath(const Coordinates& c) {
  std::string pattern = (std::filesystem::temp_directory_path() / "mvn-cp-XXXXXX").string();
  std::filesystem::path dir = mkdtemp(pattern.data());
  std::ofstream(dir / "pom.xml")
      << "<project xmlns=\"http://maven.apache.org/POM/4.0.0\"><modelVersion>4.0.0</modelVersion>"
         "<groupId>cmp</groupId><artifactId>cmp</artifactId><version>1</version><dependencies><dependency>"
      << "<groupId>" << c.groupId << "</groupId><artifactId>" << c.artifactId << "</artifactId><version>" << c.version
      << "</version></dependency></dependencies></project>";
  std::string command = "cd '" + dir.string() + "' && mvn -B -q -o -Dmaven.repo.local=" + kRepository +
                        " org.apache.maven.plugins:maven-dependency-plugin:3.5.0:build-classpath"
                        " -Dmdep.outputFile=cp.txt > mvn.log 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(dir / "cp.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << command;
  std::vector<std::string> path = split(text.str(), ':');
  // The project's own entry is not there; ours starts with the artifact itself.
  return path;
}

std::vector<ArtifactRef> resolveOne(const Coordinates& c, int parallelFetches = Params().parallelFetches) {
  testing::FolderSource source;
  Params params;
  params.parallelFetches = parallelFetches;
  return resolve({{c.groupId, c.artifactId, c.version, "", "", {}}}, {"file:" + kRepository}, source, params);
}

std::vector<std::string> ourClassPath(const Coordinates& c) {
  std::vector<ArtifactRef> refs = resolveOne(c);
  std::vector<std::string> out;
  for (const ArtifactRef& a : refs) {
    std::string file = kRepository + "/" + a.path;
    // The file cache leaves out optional files the repository lacks.
    if (a.optional && !std::filesystem::exists(file)) continue;
    out.push_back(file);
  }
  return out;
}

class RealRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kRepository + "/com/fasterxml/jackson/core/jackson-databind"))
      GTEST_SKIP() << "scripts/install-deps installs the Debian Maven repository";
  }
};

// Both class paths hold the same files, but where two versions of a module
// meet: Maven keeps the one nearest to the root, we keep the highest (as the
// resolver whose caches we share does). Their order agrees where the graph is
// two levels deep; deeper, Maven lists its tree depth first while we list
// breadth first, so there only the first entry, the artifact itself, is
// compared.
TEST_F(RealRepository, SameClassPathAsMaven) {
  struct Case {
    Coordinates artifact;
    bool sameOrder;
    std::vector<std::string> onlyOurs = {}, onlyMaven = {};
  };
  const std::string plexusUtils = kRepository + "/org/codehaus/plexus/plexus-utils/";
  for (const Case& c : std::vector<Case>{
           {{"com.fasterxml.jackson.core", "jackson-databind", "2.14.0"}, true},  // a chain of four parents, one a BOM
           {{"org.apache.maven.resolver", "maven-resolver-impl", "1.6.3"}, true},
           {{"org.apache.maven", "maven-core", "3.8.7"}, false},  // a classifier (guice no_aop), bundles
           {{"org.apache.maven.plugins", "maven-dependency-plugin", "3.5.0"}, false},  // relocation to another version
           // plexus-i18n asks for plexus-utils "debian", plexus-container-default
           // below it for "2.x", which orders higher.
           {{"org.codehaus.plexus", "plexus-i18n", "1.0-beta-10"},
            false,
            {plexusUtils + "2.x/plexus-utils-2.x.jar"},
            {plexusUtils + "debian/plexus-utils-debian.jar"}},
       }) {
    SCOPED_TRACE(c.artifact.groupId + ":" + c.artifact.artifactId + ":" + c.artifact.version);
    std::vector<std::string> ours = ourClassPath(c.artifact);
    std::vector<std::string> maven = mavenClassPath(c.artifact);
    std::set<std::string> a(ours.begin(), ours.end()), b(maven.begin(), maven.end());
    std::vector<std::string> onlyOurs, onlyMaven;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyOurs));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyMaven));
    EXPECT_EQ(onlyOurs, c.onlyOurs);
    EXPECT_EQ(onlyMaven, c.onlyMaven);
    EXPECT_EQ(ours.size(), a.size()) << "a file listed twice";
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.front(), maven.front());
    if (c.sameOrder) EXPECT_EQ(ours, maven);
  }
}

TEST_F(RealRepository, FetchingInParallelChangesNothing) {
  Coordinates plugin{"org.apache.maven.plugins", "maven-dependency-plugin", "3.5.0"};
  std::vector<ArtifactRef> alone = resolveOne(plugin, 1);
  EXPECT_GT(alone.size(), 50u);
  for (int round = 0; round < 5; ++round) EXPECT_EQ(resolveOne(plugin, 16), alone);
}

}  // namespace
}  // namespace resolver::maven
