#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "platform/System.hpp"
#include "resolver/Repository.hpp"

namespace resolver {

// The repositories used when none are named: COURSIER_REPOSITORIES (items
// separated by whitespace when it has any, else by "|"; "default" stands for
// the built-in list), else the coursier.repositories system property, else the
// "repositories"."default" list of the shared configuration file, else the
// built-in list: the local Ivy repository, then Maven Central. A value that
// does not parse is ignored, with its errors written to `warnings`.
// The configuration file that other JVM build tools share with the resolver:
// SCALA_CLI_CONFIG (or the scala-cli.config property), else
// ~/.local/share/scalacli/secrets/config.json ($XDG_DATA_HOME when set;
// ~/Library/Application Support/ScalaCli/secrets/config.json on macOS).
std::filesystem::path sharedConfigFile(const platform::Environment& env);

std::vector<Repository> defaultRepositories(const platform::Environment& env, std::ostream& warnings);

}  // namespace resolver
