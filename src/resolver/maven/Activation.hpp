#pragma once

#include <functional>
#include <optional>
#include <string>

#include "resolver/maven/Pom.hpp"

namespace resolver::maven {

// What profile activations are matched against.
struct ActivationContext {
  std::function<std::optional<std::string>(const std::string&)> property;
  std::string osName, osArch, osVersion, pathSeparator;  // as the JVM names them
  std::optional<std::string> jdkVersion;
};

// Whether every condition of `activation` holds; one without conditions never
// does. File conditions never hold: a POM in a repository has no project
// folder to look into.
bool isActive(const PomActivation& activation, const ActivationContext& context);

}  // namespace resolver::maven
