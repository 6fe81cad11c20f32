#pragma once

#include <functional>
#include <optional>
#include <string>

#include "resolver/maven/graph/Resolve.hpp"

// Resolution over files that a target makes up, with settings fixed so that a
// run depends on its input alone.
namespace zelk::fuzz {

// Serves the text `serve` gives for a path inside the repository; none is absent.
class ServedSource final : public resolver::maven::Source {
 public:
  using Serve = std::function<std::optional<std::string>(const std::string& path)>;
  explicit ServedSource(Serve serve) : serve_(std::move(serve)) {}
  std::optional<std::string> fetchText(const std::string&, const std::string& path, bool) override {
    return serve_(path);
  }

 private:
  Serve serve_;
};

inline resolver::maven::Params fixedParams() {
  resolver::maven::Params params;
  params.systemProperties = std::map<std::string, std::string>{
      {"java.version", "17.0.2"}, {"os.name", "Linux"}, {"os.arch", "amd64"}, {"os.version", "6.1"},
      {"path.separator", ":"}, {"user.home", "/home/u"}};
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
