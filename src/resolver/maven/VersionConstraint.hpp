#pragma once

#include <optional>
#include <string>
#include <vector>

#include "resolver/maven/Version.hpp"

namespace resolver::maven {

// A range of versions; a missing bound is open.
struct VersionInterval {
  std::optional<Version> from;
  std::optional<Version> to;
  bool fromIncluded = false;
  bool toIncluded = false;

  bool contains(const Version& v) const;
  bool isAll() const { return !from && !to; }
  std::string text() const;  // "[1.0,2.0)", "(,)" for all versions
};

enum class Latest { Release, Integration, Stable };

// What a dependency says about the version it wants: a preferred version, an
// interval, or one of the latest.* keywords.
struct VersionConstraint {
  VersionInterval interval;
  std::vector<Version> preferred;
  std::optional<Latest> latest;
  std::string text;

  // "1.2" (preferred), "[1,2)", "(,2]", "[1.0]" (exactly), unions of
  // intervals (the last one counts), "1.2+", "1.2.+", "1.2-+", "latest.release",
  // "latest.integration", "latest.stable", "" (anything). Empty when malformed.
  static std::optional<VersionConstraint> parse(const std::string& text);
};

// The constraint that satisfies all of `constraints` (latest.* excluded): the
// intersection of the intervals with the highest preferred version inside it;
// preferred versions below the intersection give way, one above it or an
// empty intersection is a conflict (empty result).
std::optional<VersionConstraint> merge(const std::vector<VersionConstraint>& constraints);

}  // namespace resolver::maven
