#pragma once

#include <vector>

#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::maven {

// The files one dependency on `project` contributes to a class path: with a
// type or classifier named, that file; otherwise the packaging's file and
// the jar, the jar optional when the packaging's file is not a jar (no
// packaging means jar). Types
// that are not class-path types (pom, war, ...) give nothing; a relocated
// project gives nothing.
// Whether files of `type` go on a class path (jar, bundle, test-jar, ...).
bool isClassPathType(const std::string& type);
// The extension of a file of `type`: "jar" for the jar-like types, else the type.
std::string extensionOf(const std::string& type);

std::vector<ArtifactRef> artifactsOf(const Project& project, const std::string& type, const std::string& classifier);

}  // namespace resolver::maven
