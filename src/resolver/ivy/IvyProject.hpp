#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy {

// Fetches a file of a repository, as maven::Source::fetchText does; absent
// when the repository does not have it.
using FetchText =
    std::function<std::optional<std::string>(const std::string& root, const std::string& path, bool changing)>;

// The ivy.xml of `module` at `version` in the Ivy repository `repository`,
// read; null when the repository does not have it.
std::shared_ptr<const IvyModule> findIvyModule(const maven::RepositoryLayout& repository, const maven::Module& module,
                                               const std::string& version, const FetchText& fetchText);

// The project that stands for an Ivy module in resolution. Its dependencies
// and files depend on the configurations asked of it (see Edges.hpp).
std::shared_ptr<maven::Project> ivyProject(const maven::Module& module, const std::string& version,
                                           std::shared_ptr<const IvyModule> found);

}  // namespace resolver::ivy
