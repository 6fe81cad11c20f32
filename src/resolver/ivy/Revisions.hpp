#pragma once

#include <optional>
#include <string>
#include <vector>

#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy {

// Where an Ivy repository shows the revisions of a module: the folder that
// holds the path segment of the [revision] token of its descriptor pattern.
// That segment is the revision with a fixed `prefix` and `suffix` around it
// ("[revision]" or "ivy-[revision].xml"); a folder when more of the path
// follows it, a file otherwise.
struct RevisionListing {
  std::string path;  // relative to the repository's folder, ending in "/" (empty: the folder itself)
  std::string prefix, suffix;
  bool folders = true;
};

// Absent when the descriptor pattern of `repository` has no [revision] token,
// or one that shares its segment with another.
std::optional<RevisionListing> revisionListing(const maven::RepositoryLayout& repository, const maven::Module& module);

// The revisions that the entries of such a listing (a sub-folder's name with
// "/" at the end) stand for, in listing order.
std::vector<std::string> listedRevisions(const RevisionListing& listing, const std::vector<std::string>& entries);

}  // namespace resolver::ivy
