#pragma once

#include <string>

#include "resolver/ivy/Layout.hpp"
#include "resolver/maven/Project.hpp"

namespace resolver::ivy {

// The URL of one file of `module` at `revision` under `pattern`: the
// artifact's name (else the module's), type (else "jar"), extension (else its
// type) and classifier fill the pattern. A value that could lead out of the
// repository is a maven::ResolutionError.
std::string fileUrl(const std::string& pattern, const maven::Module& module, const std::string& revision,
                    const IvyArtifact& artifact);

// `url` as a file of the repository whose folder is `root`.
maven::ArtifactRef fileIn(const std::string& root, const std::string& url, const std::string& revision);

}  // namespace resolver::ivy
