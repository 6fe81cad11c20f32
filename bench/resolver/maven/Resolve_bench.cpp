/*
 * Times one dependency resolution in two ways, in process and through an mvn child process, for
 * the entries of a shared artifact table. The in-process benchmark gives the resolver a source
 * that opens files straight from the repository folder, so its times include file reading and
 * parsing. The benchmark argument is an index into the table, and both sides build their label
 * from the entry in the same way, so results pair up by label.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "resolver/maven/graph/Resolve.hpp"

// Resolving large real graphs from the Debian Maven repository, a warm local
// repository read in place, next to Maven's own offline resolution of the
// same graph.
namespace {

const std::string kRepository = "/usr/share/maven-repo";

class LocalFolder : public resolver::maven::Source {
 public:
  std::optional<std::string> fetchText(const std::string& root, const std::string& path, bool) override {
    // Drops the five characters of "file:", so "file:/usr/share/maven-repo" becomes
    // "/usr/share/maven-repo". Roots passed to resolve with this source must therefore start with
    // that prefix.
    std::ifstream in(root.substr(5) + "/" + path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

struct Artifact {
  const char* groupId;
  const char* artifactId;
  const char* version;
};

const Artifact kArtifacts[] = {
    {"org.apache.maven.plugins", "maven-dependency-plugin", "3.5.0"},
    {"com.fasterxml.jackson.core", "jackson-databind", "2.14.0"},
};

void resolveGraph(benchmark::State& state) {
  const Artifact& a = kArtifacts[state.range(0)];
  state.SetLabel(std::string(a.groupId) + ":" + a.artifactId + ":" + a.version);
  if (!std::filesystem::exists(kRepository)) return state.SkipWithError("no Debian Maven repository");
  LocalFolder source;
  // Declared outside the loop so that the counter can report the size of the last iteration's
  // result.
  size_t files = 0;
  for (auto _ : state) {
    std::vector<resolver::maven::ArtifactRef> refs =
        resolver::maven::resolve({{a.groupId, a.artifactId, a.version, "", "", {}}}, {"file:" + kRepository}, source);
    files = refs.size();
    benchmark::DoNotOptimize(refs);
  }
  state.counters["files"] = static_cast<double>(files);
}
// The range covers both indexes of kArtifacts; a third entry would run only with an upper bound of
// 2, here and for mavenOffline.
BENCHMARK(resolveGraph)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Maven's offline build-classpath of the same artifact, for comparison; it
// includes the start of Maven's JVM, which a launcher start pays too.
void mavenOffline(benchmark::State& state) {
  const Artifact& a = kArtifacts[state.range(0)];
  state.SetLabel(std::string(a.groupId) + ":" + a.artifactId + ":" + a.version);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelk-bench-mvn";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the whole pom.xml is on
  // disk before mvn starts.
  std::ofstream(dir / "pom.xml") << "<project><modelVersion>4.0.0</modelVersion><groupId>b</groupId>"
                                    "<artifactId>b</artifactId><version>1</version><dependencies><dependency>"
                                 << "<groupId>" << a.groupId << "</groupId><artifactId>" << a.artifactId
                                 << "</artifactId><version>" << a.version
                                 << "</version></dependency></dependencies></project>";
  std::string command = "cd '" + dir.string() + "' && mvn -B -q -o -Dmaven.repo.local=" + kRepository +
                        " org.apache.maven.plugins:maven-dependency-plugin:3.5.0:build-classpath"
                        " -Dmdep.outputFile=cp.txt > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mvn failed");
  std::filesystem::remove_all(dir);
}
BENCHMARK(mavenOffline)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
