#pragma once

#include "base/lang/Throwable.hpp"

namespace resolver::maven {

// Resolution failed: a module is missing from every repository (the message
// names it and each URL tried), a version conflict, a cycle of parents, BOM
// imports or properties, a malformed POM or metadata file, a name that would
// lead out of the repository. Cycles among dependencies are no error: each
// module is taken once.
ZELK_FAILURE_TYPE(ResolutionError, zelk::lang::Exception, "resolver.maven.ResolutionError");

}  // namespace resolver::maven
