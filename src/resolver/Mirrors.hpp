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

// A mirror of the shared configuration file: "[maven:|tree:]dest=source1;source2"
// (maven when no kind is named). Fails with IllegalArgumentException
// "Invalid mirror definition '<definition>', expected 'dest=source1;source2;...'".
Mirror parseMirrorDefinition(const std::string& definition);

// The user's mirrors: those of the shared configuration file, then those of
// the file COURSIER_MIRRORS (or the coursier.mirrors property) names, else of
// mirror.properties in each configuration folder, then of the file of
// COURSIER_EXTRA_MIRRORS (or coursier.mirrors.extra). Missing files give none.
std::vector<Mirror> loadMirrors(const platform::Environment& env);

// The repositories with the first matching mirror applied to each (its
// authentication dropped), repeated ones left out.
std::vector<Repository> applyMirrors(const std::vector<Repository>& repositories, const std::vector<Mirror>& mirrors);

}  // namespace resolver
