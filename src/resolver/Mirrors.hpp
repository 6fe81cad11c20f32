#pragma once

#include <string>
#include <vector>

#include "platform/System.hpp"
#include "resolver/Repository.hpp"

namespace resolver {

// Repositories served from somewhere else. A Maven mirror stands in for
// Maven repositories whose root is one of `from` ("*": any); a tree mirror
// for every repository under one of `from` (the root itself or below it),
// keeping the rest of the URL.
struct Mirror {
  std::vector<std::string> from;
  std::string to;
  bool maven = false;
  bool operator==(const Mirror&) const = default;
};

// Mirrors of a properties text: "<name>.from=url1;url2", "<name>.to=url",
// "<name>.type=maven|tree" (default tree). Fails with IllegalArgumentException
// "Property <name>.from not found", "Property <name>.to not found" or
// "Invalid value for property <name>.type".
std::vector<Mirror> parseMirrors(const std::string& propertiesText);

// The user's mirrors: the file COURSIER_MIRRORS (or the coursier.mirrors
// property) names, else mirror.properties in each configuration folder, then
// the file of COURSIER_EXTRA_MIRRORS (or coursier.mirrors.extra). Missing files
// give none.
std::vector<Mirror> loadMirrors(const platform::Environment& env);

// The repositories with the first matching mirror applied to each (its
// authentication dropped), repeated ones left out.
std::vector<Repository> applyMirrors(const std::vector<Repository>& repositories, const std::vector<Mirror>& mirrors);

}  // namespace resolver
