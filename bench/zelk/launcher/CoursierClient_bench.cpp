// The launcher's start when the class-path cache file is valid: one small
// file read, a key comparison and one existence test per entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "zelk/launcher/CoursierCacheFiles.hpp"
#include "zelk/launcher/CoursierClient.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::launcher::CoursierClient;

// Makes a fresh temporary folder with one tiny file per entry, such as
// repo/org/example/lib0/1.0/lib-0.jar, and removes the tree at the end. The content doesn't
// matter, since the validity check only asks whether each path exists.
struct Fixture {
  fs::path root;
  std::vector<std::string> jars;

  explicit Fixture(int entries) {
    // A modifiable string, because mkdtemp writes the chosen name over the X characters in place.
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    for (int i = 0; i < entries; ++i) {
      fs::path jar =
          root / "repo" / ("org/example/lib" + std::to_string(i)) / "1.0" / ("lib-" + std::to_string(i) + ".jar");
      fs::create_directories(jar.parent_path());
      std::ofstream(jar) << "jar";
      jars.push_back(jar.string());
    }
  }
  ~Fixture() { fs::remove_all(root); }
};

void CachedClassPathHit(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  fs::path file = CoursierClient::cacheDir(fixture.root / "out") / "zelk-daemon-classpath";
  std::string key = zelk::launcher::classPathKey("0.1.0", std::nullopt, {"https://repo.example.com/maven"});
  const auto& format = zelk::launcher::classPathFormat();
  // Stops at the first missing path, so a full hit is the longest case: 200 entries take 200
  // existence tests.
  auto valid = [](const std::vector<std::string>& paths) {
    for (const auto& p : paths)
      if (!fs::exists(p)) return false;
    return true;
  };
  int computed = 0;
  auto compute = [&] {
    ++computed;
    return fixture.jars;
  };
  // Untimed first call: the folder is new, so compute runs and raises the count to 1. The timed
  // calls must then leave it at 1; a higher count means that some iteration measured a miss, and
  // the check after the loop reports an error.
  CoursierClient::cached<std::vector<std::string>>(file, key, valid, compute, format);
  for (auto _ : state) {
    auto classPath = CoursierClient::cached<std::vector<std::string>>(file, key, valid, compute, format);
    benchmark::DoNotOptimize(classPath);
  }
  if (computed != 1) state.SkipWithError("the cache file was not used");
}
BENCHMARK(CachedClassPathHit)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
