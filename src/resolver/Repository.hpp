#pragma once

#include <optional>
#include <string>
#include <variant>

#include "resolver/Credentials.hpp"

namespace resolver {

// A Maven-layout repository under `root` (no trailing "/").
struct MavenRepository {
  std::string root;
  std::optional<Authentication> authentication;
  bool operator==(const MavenRepository&) const = default;
};

// An Ivy-layout repository: where artifacts and their ivy.xml files are, as
// patterns with "[organisation]", "[module]", "[revision]", "[type]",
// "[artifact]", "[classifier]", "[ext]" and optional "(...)" parts.
struct IvyRepository {
  std::string pattern;
  std::optional<std::string> metadataPattern;
  bool withChecksums = true;
  bool dropInfoAttributes = false;
  std::optional<Authentication> authentication;
  bool operator==(const IvyRepository&) const = default;
};

using Repository = std::variant<MavenRepository, IvyRepository>;

// A short text for messages: the root, or "ivy:" and the pattern.
std::string describe(const Repository& repository);

// The pattern Ivy repositories use unless told otherwise.
inline constexpr const char* kIvyDefaultPattern =
    "[organisation]/[module]/(scala_[scalaVersion]/)(sbt_[sbtVersion]/)[revision]/[type]s/"
    "[artifact](-[classifier]).[ext]";

// Maven Central.
MavenRepository central();
// The local Ivy repository, under the Ivy home (coursier.ivy.home, ivy.home, else ~/.ivy2).
IvyRepository ivy2Local();
// The local Ivy cache; its files carry no checksums.
IvyRepository ivy2Cache();
// The local Maven repository, ~/.m2/repository.
MavenRepository m2Local();

}  // namespace resolver
