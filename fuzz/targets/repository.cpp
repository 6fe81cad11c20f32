// Repository texts: one as .zelk-repositories, the header key or the JVM
// index settings give it, the same text as the COURSIER_REPOSITORIES list,
// and its masked form for the log.
#include <sstream>

#include "FuzzInput.hpp"
#include "resolver/DefaultRepositories.hpp"
#include "resolver/RepositoryParser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(zelk::fuzz::textOf(data, size));
  zelk::fuzz::tolerateOwnFailures([&] {
    auto parsed = resolver::parseRepository(text);
    if (auto* repository = std::get_if<resolver::Repository>(&parsed)) resolver::describe(*repository);
  });
  zelk::fuzz::tolerateOwnFailures([&] { resolver::maskedCredentials(text); });
  zelk::fuzz::tolerateOwnFailures([&] {
    std::ostringstream warnings;
    resolver::defaultRepositories(
        {{"COURSIER_REPOSITORIES", text}, {"HOME", "/nonexistent"}, {"SCALA_CLI_CONFIG", "/nonexistent/config.json"}},
        warnings);
  });
  return 0;
}
