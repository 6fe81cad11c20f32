// Versions and version constraints as POMs and metadata write them, one per
// line: each parsed, compared with the one before, and all merged.
#include "FuzzInput.hpp"
#include "resolver/maven/VersionConstraint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace resolver::maven;
  std::vector<VersionConstraint> constraints;
  std::optional<Version> previous;
  zelk::fuzz::tolerateOwnFailures([&] {
    for (const std::string& text : zelk::fuzz::split(zelk::fuzz::textOf(data, size), '\n')) {
      Version version(text);
      version.isSnapshot();
      isSnapshotVersion(text);
      baseVersion(text);
      if (previous) compare(*previous, version);
      if (auto constraint = VersionConstraint::parse(text)) {
        constraint->interval.contains(version);
        constraint->interval.text();
        if (!constraint->latest) constraints.push_back(std::move(*constraint));
      }
      previous = std::move(version);
    }
    merge(constraints);
  });
  return 0;
}
