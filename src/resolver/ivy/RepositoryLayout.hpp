#pragma once

#include "resolver/Repository.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy {

// Where `repository` keeps its modules. An Ivy pattern must name a folder
// before its first variable ("file:/h/.ivy2/local/[organisation]/..."), or
// this is a maven::ResolutionError.
maven::RepositoryLayout layoutOf(const Repository& repository);

// The folder of `repository`: a Maven root, or the folder an Ivy pattern starts with.
std::string rootOf(const Repository& repository);

}  // namespace resolver::ivy
