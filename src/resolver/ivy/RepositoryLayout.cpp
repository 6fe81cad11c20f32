/*
 * Maps a configured repository, Maven or Ivy, to its root folder and, for Ivy, its patterns.
 */
#include "resolver/ivy/RepositoryLayout.hpp"

#include "resolver/ivy/Pattern.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver::ivy {

std::string rootOf(const Repository& repository) {
  if (const auto* maven = std::get_if<MavenRepository>(&repository)) return maven->root;
  return patternRoot(std::get<IvyRepository>(repository).pattern);
}

maven::RepositoryLayout layoutOf(const Repository& repository) {
  const auto* ivy = std::get_if<IvyRepository>(&repository);
  if (!ivy) return {rootOf(repository), std::nullopt};
  IvyLayout layout{ivy->pattern, ivy->metadataPattern.value_or(ivy->pattern)};
  std::string root = rootOf(repository);
  // Files are addressed relative to one root, so both patterns have to start in the same folder:
  // "file:/r/a/[module]" with metadata under "file:/r/b/[module]" is refused.
  if (root.empty() || patternRoot(layout.metadataPattern) != root)
    throw maven::ResolutionError("The Ivy repository " + describe(repository) +
                                 " names no folder before the first variable of its patterns, or two folders");
  return {root, layout};
}

}  // namespace resolver::ivy
