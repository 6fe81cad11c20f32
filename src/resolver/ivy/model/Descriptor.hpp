#pragma once

#include <string>
#include <vector>

namespace resolver::ivy {

// An ivy.xml as written, every attribute trimmed.
struct Configuration {
  std::string name;
  std::vector<std::string> extends;
  bool isPublic = true;
};

// A published file, or one that a dependency asks for.
struct IvyArtifact {
  std::string name;  // empty: the module's name
  std::string type;  // empty: "jar"
  std::string ext;   // empty: the type
  std::string classifier;
  std::vector<std::string> configurations;  // empty: every configuration
};

// Leaves out the modules matching `organisation` and `module` ("*" for any).
struct IvyExclude {
  std::string organisation = "*", module = "*";
  bool onlyArtifacts = false;               // names artifacts (name, type, ext) rather than modules
  std::vector<std::string> configurations;  // empty: every configuration
};

struct IvyDependency {
  std::string organisation;  // empty: the module's own
  std::string name, revision;
  std::string configurations;  // the mapping text; empty: the descriptor's default
  bool transitive = true;
  std::vector<IvyArtifact> artifacts;
  std::vector<IvyExclude> excludes;
};

struct Descriptor {
  std::string organisation, module, revision;
  std::vector<Configuration> configurations;  // never empty: "default" when none is declared
  bool declaresPublications = false;
  std::vector<IvyArtifact> publications;
  std::string defaultMapping;  // for dependencies that state none
  std::vector<IvyDependency> dependencies;
  std::vector<IvyExclude> excludes;  // apply to every dependency

  const Configuration* configuration(const std::string& name) const {
    for (const Configuration& c : configurations)
      if (c.name == name) return &c;
    return nullptr;
  }
};

}  // namespace resolver::ivy
