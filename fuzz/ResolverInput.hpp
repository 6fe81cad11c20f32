#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "resolver/FetchError.hpp"
#include "resolver/maven/graph/Resolve.hpp"

// Resolution over files that a target makes up, with settings fixed so that a
// run depends on its input alone.
namespace zelk::fuzz {

// As in the cache, a path with a name longer than a file system holds cannot
// be fetched: the cache's file names bound the length of what a repository's
// files can make up (versions that grow at each step, say).
inline void refuseLongNames(const std::string& root, const std::string& path) {
  constexpr size_t kLongestName = 255;
  for (size_t start = 0, end; start <= path.size(); start = end + 1) {
    end = std::min(path.find('/', start), path.size());
    if (end - start > kLongestName)
      throw resolver::FetchError("download error: File name too long: " + root + "/" + path);
  }
}

// Serves the text `serve` gives for a path inside the repository; none is absent.
class ServedSource final : public resolver::maven::Source {
 public:
  using Serve = std::function<std::optional<std::string>(const std::string& path)>;
  explicit ServedSource(Serve serve) : serve_(std::move(serve)) {}
  std::optional<std::string> fetchText(const std::string& root, const std::string& path, bool) override {
    refuseLongNames(root, path);
    return serve_(path);
  }

 private:
  Serve serve_;
};

inline resolver::maven::Params fixedParams() {
  resolver::maven::Params params;
  params.systemProperties =
      std::map<std::string, std::string>{{"java.version", "17.0.2"}, {"os.name", "Linux"},    {"os.arch", "amd64"},
                                         {"os.version", "6.1"},      {"path.separator", ":"}, {"user.home", "/home/u"}};
  params.jdkVersion = "17.0.2";
  params.parallelFetches = 1;
  return params;
}

// Resolves the module org.fuzz:a at `version` from one repository.
inline void resolveModule(const std::string& version, resolver::maven::Source& source) {
  resolver::maven::resolve({resolver::maven::Dependency{"org.fuzz", "a", version, "", "", {}}},
                           {"https://repo.test/maven2"}, source, fixedParams());
}

}  // namespace zelk::fuzz
