// The engine's class path from a warm cache: a real graph (Debian's
// maven-core 3.8.7) resolved and located through the file cache without any
// download, beside Maven's own offline resolution of the same graph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "resolver/CachePath.hpp"
#include "resolver/Checksum.hpp"
#include "resolver/fetch/Fetch.hpp"
#include "resolver/maven/graph/Resolve.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kRepository = "/usr/share/maven-repo";
const std::string kRemote = "http://127.0.0.1:1";  // never contacted: the cache holds everything

// An offline cache in a fresh folder, removed afterwards.
struct BenchCache {
  fs::path root;
  resolver::CacheSettings settings;

  BenchCache() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    settings.location = root / "cache";
    settings.policies = {{resolver::CachePolicy::LocalOnly}};
  }
  ~BenchCache() { fs::remove_all(root); }
};

struct WarmCache : BenchCache {
  WarmCache() {
    // The cache's folder of that repository is the Debian repository itself.
    fs::path mirror = resolver::localFile(settings.location, kRemote + "/x").parent_path();
    fs::create_directories(mirror.parent_path());
    fs::create_directory_symlink(kRepository, mirror);
  }
};

const resolver::maven::Dependency kRoot{"org.apache.maven", "maven-core", "3.8.7", "", "", {}};

// Reads the Debian repository in place and notes every file asked for.
class RecordingFolder : public resolver::maven::Source {
 public:
  std::optional<std::string> fetchText(const std::string&, const std::string& path, bool) override {
    std::ifstream in(kRepository + "/" + path, std::ios::binary);
    if (!in) return std::nullopt;
    std::lock_guard lock(mutex_);
    paths.insert(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::mutex mutex_;
  std::set<std::string> paths;
};

// A cache as downloads leave it: a copy of every file of the graph, each
// with its "NAME.sha1" beside it, and one warm run already made.
struct WarmCacheWithChecksums : BenchCache {
  WarmCacheWithChecksums() {
    RecordingFolder folder;
    std::set<std::string> files;
    for (const auto& ref : resolver::maven::resolve({kRoot}, {"file:" + kRepository}, folder))
      if (fs::exists(kRepository + "/" + ref.path)) files.insert(ref.path);
    files.insert(folder.paths.begin(), folder.paths.end());
    for (const std::string& path : files) {
      fs::path cached = resolver::localFile(settings.location, kRemote + "/" + path);
      fs::create_directories(cached.parent_path());
      fs::copy_file(kRepository + "/" + path, cached);
      std::ofstream(cached.string() + ".sha1") << resolver::Sha1::ofFile(cached);
    }
    resolver::FileCache cache(settings, nullptr);
    resolver::fetchClassPath(cache, {resolver::MavenRepository{kRemote, std::nullopt}}, {kRoot});
  }
};

// The class path from `Warm`'s cache, offline, once per iteration.
template <class Warm>
void warmClassPath(benchmark::State& state) {
  if (!fs::exists(kRepository + "/org/apache/maven/maven-core/3.8.7")) {
    state.SkipWithError("no Debian Maven repository");
    return;
  }
  Warm warm;
  size_t files = 0;
  for (auto _ : state) {
    resolver::FileCache cache(warm.settings, nullptr);
    auto classPath = resolver::fetchClassPath(cache, {resolver::MavenRepository{kRemote, std::nullopt}}, {kRoot});
    files = classPath.size();
    benchmark::DoNotOptimize(classPath);
  }
  state.counters["files"] = static_cast<double>(files);
}

void WarmClassPath(benchmark::State& state) { warmClassPath<WarmCache>(state); }
BENCHMARK(WarmClassPath)->Unit(benchmark::kMillisecond);

void WarmClassPathWithChecksums(benchmark::State& state) { warmClassPath<WarmCacheWithChecksums>(state); }
BENCHMARK(WarmClassPathWithChecksums)->Unit(benchmark::kMillisecond);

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
