// Small hand-built files that a repository (or anything between it and the
// launcher) may serve, over loopback HTTP through the cache: each costs time
// and memory in proportion to its size, or fails naming the module and the
// bound. The elapsed-time checks only guard against a blow-up: they are far
// above what these take.
#include <gmock/gmock.h>

#include <chrono>

#include "platform/SystemProperties.hpp"
#include "resolver/FileCacheFixture.hpp"
#include "resolver/RepositoryParser.hpp"
#include "resolver/fetch/Fetch.hpp"
#include "resolver/ivy/IvyFixtures.hpp"

namespace resolver {
namespace {

using maven::testing::dep;
using maven::testing::deps;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

constexpr auto kGuard = std::chrono::seconds(20);

std::string project(const std::string& artifactId, const std::string& body) {
  return "<project><groupId>org.fuzz</groupId><artifactId>" + artifactId + "</artifactId><version>1.0</version>" +
         body + "</project>";
}

class HostileRepository : public testing::FileCacheTest {
 protected:
  void module(const std::string& artifactId, const std::string& body) {
    std::string base = "repo/org/fuzz/" + artifactId + "/1.0/" + artifactId + "-1.0";
    tmp.file(base + ".pom", project(artifactId, body));
    tmp.file(base + ".jar", testing::jarOf("jar of " + artifactId));
  }
  // Answers every POM request with `pom` (and its checksum), anything else with 404.
  void servePomForEveryModule(const std::string& pom) {
    server.catchAll([pom](const httplib::Request& req, httplib::Response& res) {
      if (req.path.ends_with(".pom"))
        res.set_content(pom, "text/xml");
      else if (req.path.ends_with(".pom.sha1"))
        res.set_content(zelk::test::sha1Hex(pom), "text/plain");
      else
        res.status = 404;
    });
  }
  Repository remoteRepository() const { return MavenRepository{server.url(), std::nullopt}; }
  std::vector<fs::path> fetch(const std::string& version = "1.0", const std::vector<Repository>& repositories = {}) {
    FileCache c = cache();
    return fetchClassPath(c, repositories.empty() ? std::vector<Repository>{remoteRepository()} : repositories,
                          {{"org.fuzz", "a", version, "", "", {}}});
  }
  // The class path, checking that it came in time.
  std::vector<fs::path> fetchInTime() {
    auto start = std::chrono::steady_clock::now();
    std::vector<fs::path> classPath = fetch();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard);
    return classPath;
  }
  // The message of the resolution's failure, checking that it came in time.
  std::string failure(const std::string& version = "1.0", const std::vector<Repository>& repositories = {}) {
    auto start = std::chrono::steady_clock::now();
    std::string message = "no failure";
    try {
      fetch(version, repositories);
    } catch (const maven::ResolutionError& e) {
      message = e.message().value_or("");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard);
    return message;
  }
  int pomRequests() const {
    std::vector<std::string> log = server.requestLog();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [](const std::string& p) { return p.ends_with(".pom"); }));
  }
};

// Empty values that name the level below twice: expanding names anew at each
// use took 2^40 steps.
TEST_F(HostileRepository, ExpansionThatProducesNothingCostsNothing) {
  std::string properties = "<properties><p0/>";
  for (int i = 1; i <= 40; ++i) {
    std::string previous = "${p" + std::to_string(i - 1) + "}";
    properties += "<p" + std::to_string(i) + ">" + previous + previous + "</p" + std::to_string(i) + ">";
  }
  module("a", properties + "</properties>" + deps({"org.fuzz:b:1${p40}"}));
  tmp.file("repo/org/fuzz/b/1/b-1.pom",
           "<project><groupId>org.fuzz</groupId><artifactId>b</artifactId><version>1</version></project>");
  tmp.file("repo/org/fuzz/b/1/b-1.jar", testing::jarOf("jar of b"));
  std::vector<fs::path> classPath = fetchInTime();
  ASSERT_EQ(classPath.size(), 2u);
  EXPECT_EQ(classPath[1].filename(), "b-1.jar");
}

// A module that depends on itself under 16 classifiers, each with its own
// exclusion: every subset of the exclusions made a node of its own.
TEST_F(HostileRepository, AModuleDependingOnItselfUnderManyExclusions) {
  std::vector<std::string> self;
  for (int i = 0; i < 16; ++i) {
    std::string n = std::to_string(i);
    self.push_back(dep("org.fuzz:a:1.0", "<classifier>c" + n + "</classifier><exclusions><exclusion><groupId>x" + n +
                                             "</groupId><artifactId>y</artifactId></exclusion></exclusions>"));
    tmp.file("repo/org/fuzz/a/1.0/a-1.0-c" + n + ".jar", testing::jarOf("jar " + n));
  }
  module("a", deps(self));
  std::vector<fs::path> classPath = fetchInTime();
  ASSERT_EQ(classPath.size(), 17u);
  EXPECT_EQ(classPath[0].filename(), "a-1.0.jar");
  EXPECT_EQ(classPath[16].filename(), "a-1.0-c15.jar");
}

// A module reached under 5000 sets of exclusions none of which includes
// another (one each, through 5000 classifiers of the module above): each of
// its nodes was compared with every earlier one, for each module below.
TEST_F(HostileRepository, AModuleReachedUnderManySetsOfExclusionsThatIncludeNoOther) {
  std::vector<std::string> paths, below;
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    paths.push_back(dep("org.fuzz:z:1.0", "<type>pom</type><classifier>c" + n +
                                              "</classifier><exclusions><exclusion>"
                                              "<groupId>x" +
                                              n + "</groupId><artifactId>y</artifactId></exclusion></exclusions>"));
  }
  for (int i = 0; i < 4; ++i) {
    module("w" + std::to_string(i), "<packaging>pom</packaging>");
    below.push_back(dep("org.fuzz:w" + std::to_string(i) + ":1.0", "<type>pom</type>"));
  }
  module("a", deps(paths));
  module("z", "<packaging>pom</packaging>" + deps(below));
  EXPECT_THAT(failure(), StartsWith("Comparing the exclusions along the paths of the dependency graph takes more than "
                                    "20000000 steps, at org.fuzz:w"));
}

// A module reached with 100 000 exclusions whose POM names another 2000
// times, each time excluding what is excluded already: each child's set was
// built anew from the long one, sorted and looked up (90 s).
TEST_F(HostileRepository, ManyChildrenAddingNothingToALongSetOfExclusions) {
  std::string exclusions = "<exclusions>";
  for (int i = 0; i < 100000; ++i)
    exclusions += "<exclusion><groupId>x</groupId><artifactId>y" + std::to_string(i) + "</artifactId></exclusion>";
  std::vector<std::string> children;
  for (int i = 0; i < 2000; ++i)
    children.push_back(dep("org.fuzz:c:1.0", "<type>pom</type><classifier>k" + std::to_string(i) +
                                                 "</classifier><exclusions><exclusion><groupId>x</groupId>"
                                                 "<artifactId>y0</artifactId></exclusion></exclusions>"));
  module("a", deps({dep("org.fuzz:b:1.0", "<type>pom</type>" + exclusions + "</exclusions>")}));
  module("b", "<packaging>pom</packaging>" + deps(children));
  module("c", "<packaging>pom</packaging>");
  std::vector<fs::path> classPath = fetchInTime();
  ASSERT_EQ(classPath.size(), 1u);
  EXPECT_EQ(classPath[0].filename(), "a-1.0.jar");
}

// One small POM without coordinates of its own, served for every module,
// names two new modules: the graph would grow for ever.
TEST_F(HostileRepository, ARepositoryThatMakesUpModulesWithoutEnd) {
  const std::string pom = "<project><artifactId>a</artifactId><dependencies>" + dep("${project.groupId}.a:a:1.0") +
                          dep("${project.groupId}.b:a:1.0") + "</dependencies></project>";
  servePomForEveryModule(pom);
  EXPECT_THAT(failure(), StartsWith("The resolution needs more than 1000 POMs (of modules, parents and imported BOMs), "
                                    "at org.fuzz."));
  EXPECT_LE(pomRequests(), 1000);
}

// One POM served for every module, whose dependency's version is its own
// with more after it: each step wants a higher version of the same module.
// Short steps end with the bound on rounds; long ones with the file names
// the cache can hold, before the versions grow. (Found by fuzzing, over a
// source that held any name: 4 KB took 17 s and 1.2 GB there.)
TEST_F(HostileRepository, AVersionThatGrowsAtEachStep) {
  for (size_t step : {10, 1000}) {
    const std::string pom = "<project><packaging>pom</packaging><dependencies>" +
                            dep("org.fuzz:t:${project.version}" + std::string(step, 'x')) + "</dependencies></project>";
    servePomForEveryModule(pom);
    settings.location = tmp / ("cache-" + std::to_string(step));
    std::string failed = failure();
    if (step == 10) {
      EXPECT_EQ(failed, "Resolution did not settle after 200 rounds");
    } else {
      EXPECT_THAT(failed, StartsWith("Error downloading org.fuzz:t:1.0xxx"));
      EXPECT_THAT(failed, HasSubstr("File name too long"));
    }
  }
  EXPECT_LE(pomRequests(), 300);
}

// A chain of new modules, each POM with 200 exclusions of its own: every
// node held the union of its path's.
TEST_F(HostileRepository, AChainOfModulesWithManyExclusionsEach) {
  server.catchAll([](const httplib::Request& req, httplib::Response& res) {
    size_t at = req.path.rfind("/m");
    if (!req.path.ends_with(".pom") || at == std::string::npos) return void(res.status = 404);
    int n = std::stoi(req.path.substr(at + 2));
    std::string exclusions = "<exclusions>";
    for (int i = 0; i < 200; ++i)
      exclusions += "<exclusion><groupId>x" + std::to_string(n) + "</groupId><artifactId>y" + std::to_string(i) +
                    "</artifactId></exclusion>";
    std::string next = "m" + std::to_string(n + 1);
    res.set_content("<project><groupId>org.fuzz</groupId><artifactId>m" + std::to_string(n) +
                        "</artifactId><version>1.0</version><packaging>pom</packaging>" +
                        deps({dep("org.fuzz:" + next + ":1.0", exclusions + "</exclusions>")}) + "</project>",
                    "text/xml");
  });
  FileCache c = cache();
  try {
    fetchClassPath(c, {remoteRepository()}, {{"org.fuzz", "m0", "1.0", "", "", {}}});
    FAIL() << "resolved";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(e.toString(), HasSubstr("The exclusions along the paths of the dependency graph come to more than "
                                        "200000 in all, at org.fuzz:m"));
  }
}

// An ivy.xml whose default configuration extends 800 others, with one
// dependency that asks each of them for 800 configurations.
TEST_F(HostileRepository, AnIvyMappingThatAsksForTheProductOfItsSides) {
  std::string confs = "<configurations><conf name=\"default\" extends=\"";
  std::string right;
  for (int i = 0; i < 800; ++i) {
    confs += (i ? "," : "") + std::string("c") + std::to_string(i);
    right += (i ? ",@x" : "@x") + std::to_string(i);
  }
  confs += "\"/>";
  for (int i = 0; i < 800; ++i) confs += "<conf name=\"c" + std::to_string(i) + "\"/>";
  std::string body = confs +
                     "</configurations><dependencies><dependency org=\"org.fuzz\" name=\"b\" rev=\"1.0\" conf=\"*->" +
                     right + "\"/></dependencies>";
  tmp.file("repo/ivy/org.fuzz/a/1.0/ivys/ivy.xml", ivy::testing::ivyXml("org.fuzz:a:1.0", "", body));
  tmp.file("repo/ivy/org.fuzz/a/1.0/jars/a.jar", testing::jarOf("jar of a"));
  Repository ivyRepository = std::get<Repository>(parseRepository("ivy:" + server.url() + "/ivy/[defaultPattern]"));
  EXPECT_THAT(
      failure("1.0", {ivyRepository}),
      StartsWith("A configuration mapping of org.fuzz:a:1.0 asks for more than 4096 configurations: *->@x0,@x1"));
}

// A POM and its profile, active by default, with 20 000 dependencies each
// (of test scope, so that no module is fetched): each profile entry was
// compared with each of the POM's.
TEST_F(HostileRepository, AProfileWithAsManyDependenciesAsItsPom) {
  std::string own, profile;
  for (int i = 0; i < 20000; ++i) {
    std::string name = "org.fuzz:d" + std::to_string(i);
    own += dep(name + ":1", "<scope>test</scope>");
    profile += dep(name + ":2", "<scope>test</scope>");
  }
  module("a", "<dependencies>" + own + dep("org.fuzz:b:1.0") +
                  "</dependencies><profiles><profile><activation><activeByDefault>true</activeByDefault></activation>"
                  "<dependencies>" +
                  profile + "</dependencies></profile></profiles>");
  module("b", "");
  std::vector<fs::path> classPath = fetchInTime();
  ASSERT_EQ(classPath.size(), 2u);
  EXPECT_EQ(classPath[1].filename(), "b-1.0.jar");
}

// A range over 20 000 listed versions whose POMs are all missing: each was
// asked for, and reported on a line of its own.
TEST_F(HostileRepository, ARangeOverManyVersionsWithoutPoms) {
  std::string versions;
  for (int i = 0; i < 20000; ++i) versions += "<version>1." + std::to_string(i) + "</version>";
  tmp.file("repo/org/fuzz/lib/maven-metadata.xml",
           "<metadata><groupId>org.fuzz</groupId><artifactId>lib</artifactId>"
           "<versioning><versions>" +
               versions + "</versions></versioning></metadata>");
  module("a", deps({"org.fuzz:lib:[1.0,2.0)"}));
  std::string failed = failure();
  EXPECT_THAT(failed, HasSubstr("No version available in [1.0,2.0) (" + server.url() +
                                "/org/fuzz/lib/maven-metadata.xml); no POM for 1.19999, 1.19998, "));
  EXPECT_THAT(failed, HasSubstr(", 1.19980 (the highest 20 of 20000 candidates)"));
  EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
  EXPECT_LE(pomRequests(), 21);
}

// Names that the launcher's system properties or environment hold stay as
// written in a POM: neither the proxy's password nor a token goes into a
// request or a message.
TEST_F(HostileRepository, SecretsOfTheLauncherStayOutOfPoms) {
  platform::SystemProperties::set("http.proxyPassword", "secret-proxy");
  platform::SystemProperties::set("https.proxyPassword", "secret-proxy-tls");
  setenv("ZELK_TEST_TOKEN", "secret-token", 1);
  for (const std::string name :
       {"env.ZELK_TEST_TOKEN", "http.proxyPassword", "https.proxyPassword", "user.home", "user.name"}) {
    module("a", deps({"com.example:leak-${" + name + "}:1"}));
    settings.location = tmp / ("cache-" + name);
    EXPECT_THAT(failure(), StartsWith("Error downloading com.example:leak-${" + name + "}:1\n  not found: " +
                                      server.url() + "/com/example/leak-${" + name + "}/1/leak-${" + name + "}-1.pom"));
  }
  platform::SystemProperties::remove("http.proxyPassword");
  platform::SystemProperties::remove("https.proxyPassword");
  unsetenv("ZELK_TEST_TOKEN");
  std::string home = platform::SystemProperties::get("user.home").value_or("/nonexistent-home");
  for (const std::string& path : server.requestLog()) {
    EXPECT_THAT(path, ::testing::Not(HasSubstr("secret"))) << path;
    EXPECT_THAT(path, ::testing::Not(HasSubstr(home))) << path;
  }
}

}  // namespace
}  // namespace resolver
