// The engine's class path from a warm cache: a real graph (Debian's
// maven-core 3.8.7) resolved and located through the file cache without any
// download, beside Maven's own offline resolution of the same graph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "resolver/CachePath.hpp"
#include "resolver/fetch/Fetch.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kRepository = "/usr/share/maven-repo";
const std::string kRemote = "http://127.0.0.1:1";  // never contacted: the cache holds everything

struct WarmCache {
  fs::path root;
  resolver::CacheSettings settings;

  WarmCache() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    settings.location = root / "cache";
    settings.policies = {{resolver::CachePolicy::LocalOnly}};
    // The cache's folder of that repository is the Debian repository itself.
    fs::path mirror = resolver::localFile(settings.location, kRemote + "/x").parent_path();
    fs::create_directories(mirror.parent_path());
    fs::create_directory_symlink(kRepository, mirror);
  }
  ~WarmCache() { fs::remove_all(root); }
};

const resolver::maven::Dependency kRoot{"org.apache.maven", "maven-core", "3.8.7", "", "", {}};

void WarmClassPath(benchmark::State& state) {
  if (!fs::exists(kRepository + "/org/apache/maven/maven-core/3.8.7")) {
    state.SkipWithError("no Debian Maven repository");
    return;
  }
  WarmCache warm;
  size_t files = 0;
  for (auto _ : state) {
    resolver::FileCache cache(warm.settings, nullptr);
    auto classPath = resolver::fetchClassPath(cache, {resolver::MavenRepository{kRemote, std::nullopt}}, {kRoot});
    files = classPath.size();
    benchmark::DoNotOptimize(classPath);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(WarmClassPath)->Unit(benchmark::kMillisecond);

void MavenOfflineClassPath(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "zelk-mvn-XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  std::ofstream(dir / "pom.xml")
      << "<project><modelVersion>4.0.0</modelVersion><groupId>b</groupId><artifactId>b</artifactId><version>1</version>"
         "<dependencies><dependency><groupId>org.apache.maven</groupId><artifactId>maven-core</artifactId>"
         "<version>3.8.7</version></dependency></dependencies></project>";
  std::string command = "cd '" + dir.string() + "' && mvn -B -q -o -Dmaven.repo.local=" + kRepository +
                        " org.apache.maven.plugins:maven-dependency-plugin:3.5.0:build-classpath"
                        " -Dmdep.outputFile=cp.txt > mvn.log 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("mvn failed");
      break;
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(MavenOfflineClassPath)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
