#pragma once

#include <string>
#include <vector>

#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy {

// The dependencies `project` brings in when the configurations `wanted` are
// asked of it (empty: those of a class path). A Maven project keeps those
// whose scope is among them; an Ivy project those its mappings send there,
// each with the configurations it asks of its own module.
std::vector<maven::ProjectDependency> dependenciesOf(const maven::Project& project, const std::string& wanted);

// The files of `project` under `wanted`: with a type or classifier named, that
// file; otherwise an Ivy project's publications of class-path types in those
// configurations (a module that declares no publications has its jar), and a
// Maven project's files as maven::artifactsOf gives them.
std::vector<maven::ArtifactRef> filesOf(const maven::Project& project, const std::string& wanted,
                                        const std::string& type, const std::string& classifier);

}  // namespace resolver::ivy
