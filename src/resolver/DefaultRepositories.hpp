#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "platform/System.hpp"
#include "resolver/Repository.hpp"
#include "resolver/SharedConfig.hpp"

namespace resolver {

// The repositories used when none are named: COURSIER_REPOSITORIES (items
// separated by whitespace when it has any, else by "|"; "default" stands for
// the built-in list), else the coursier.repositories system property, else the
// "repositories"."default" list of the shared configuration file, else the
// built-in list: the local Ivy repository, then Maven Central. A value that
// does not parse is ignored, with its errors written to `warnings`.
std::vector<Repository> defaultRepositories(const platform::Environment& env, std::ostream& warnings);

}  // namespace resolver
