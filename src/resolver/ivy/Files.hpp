#pragma once

#include <map>
#include <string>

#include "resolver/ivy/model/Layout.hpp"
#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy {

// What an ivy.xml is as a file of its module.
inline const IvyArtifact kDescriptorFile{"ivy", "ivy", "xml", "", {}};

// The values of the pattern tokens for one file of `module` but its revision:
// the artifact's name (else the module's), type (else "jar"), extension (else
// its type) and classifier. A value that could lead out of the repository is
// a maven::ResolutionError naming `what`.
std::map<std::string, std::string> tokenValues(const maven::Module& module, const IvyArtifact& artifact,
                                               const std::string& what);

// The URL of one file of `module` at `revision` under `pattern`, filled with
// tokenValues and the revision.
std::string fileUrl(const std::string& pattern, const maven::Module& module, const std::string& revision,
                    const IvyArtifact& artifact);

// `url` as a file of the repository whose folder is `root`.
maven::ArtifactRef fileIn(const std::string& root, const std::string& url, const std::string& revision);

}  // namespace resolver::ivy
