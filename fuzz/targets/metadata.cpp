// maven-metadata.xml as resolution reads it: the versions behind ranges and
// latest.* constraints, and the timestamped files of a snapshot. Every
// metadata file is the input; every POM exists and is empty.
#include "FuzzInput.hpp"
#include "ResolverInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(zelk::fuzz::textOf(data, size));
  zelk::fuzz::ServedSource source([&](const std::string& path) -> std::optional<std::string> {
    if (path.ends_with("/maven-metadata.xml")) return text;
    if (path.ends_with(".pom")) return std::string("<project><modelVersion>4.0.0</modelVersion></project>");
    return std::nullopt;
  });
  for (const char* version : {"[1.0,)", "latest.release", "latest.integration", "1.0-SNAPSHOT", "2.+"})
    zelk::fuzz::tolerateOwnFailures([&] { zelk::fuzz::resolveModule(version, source); });
  return 0;
}
