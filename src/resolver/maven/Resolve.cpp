/*
 * Defines the resolve overload that takes repository root URLs; it throws ResolutionError on every
 * call.
 */
#include "resolver/maven/Resolve.hpp"

namespace resolver::maven {

std::vector<ArtifactRef> resolve(const std::vector<Dependency>&, const std::vector<std::string>&, Source&,
                                 const Params&) {
  throw ResolutionError("Maven resolution is not available yet");
}

}  // namespace resolver::maven
