#pragma once

#include <set>
#include <string>

#include "resolver/ivy/model/Descriptor.hpp"

namespace resolver::ivy {

// The wanted list a module gets when nobody says otherwise (the root, and
// every dependency a POM declares): its default configuration, else runtime.
inline constexpr const char* kClassPathConfigurations = "default(runtime)";

// The configurations of an Ivy module that the wanted list `wanted` (empty:
// the class path's) stands for, with all those they extend.
std::set<std::string> activeConfigurations(const Descriptor& descriptor, const std::string& wanted);

// The same for a Maven module, whose configurations are its scopes: compile,
// runtime (extends compile), default (extends runtime), test (extends
// runtime), provided, and master (the module's own files, no dependency).
// "*" stands for default. A dependency with an empty scope counts as compile.
std::set<std::string> mavenScopes(const std::string& wanted);

}  // namespace resolver::ivy
