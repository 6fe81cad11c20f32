#pragma once

#include <compare>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "resolver/ivy/model/Layout.hpp"
#include "resolver/maven/Dependency.hpp"
#include "resolver/maven/Pom.hpp"
#include "resolver/maven/ResolutionError.hpp"
#include "resolver/maven/Version.hpp"

namespace resolver::maven {

struct Module {
  std::string groupId, artifactId;
  std::string text() const { return groupId + ":" + artifactId; }
  auto operator<=>(const Module&) const = default;
};

// "groupId:artifactId:type:classifier", the type "jar" when empty: what
// dependency management matches on.
std::string managementKey(const std::string& groupId, const std::string& artifactId, const std::string& type,
                          const std::string& classifier);

// A dependency of a project as it finally reads: ${...} replaced, managed
// values filled in.
struct ProjectDependency {
  Module module;
  std::string version, type, classifier;
  std::string scope;  // empty means compile
  bool optional = false;
  std::vector<Exclusion> exclusions;
  // The configurations it asks of its module, as an Ivy mapping gives them
  // ("default(compile)"); empty: those of a class path.
  std::string configuration;

  std::string key() const { return managementKey(module.groupId, module.artifactId, type, classifier); }
};

// A module at one version with its parents, profiles, properties and imports
// applied.
struct Project {
  Module module;
  std::string version;    // as requested (a timestamped snapshot stays one)
  std::string packaging;  // empty when the POM declares none
  std::string repositoryRoot;
  std::string pomUrl;
  std::vector<ProjectDependency> dependencies;
  std::vector<ProjectDependency> dependencyManagement;      // one entry per key, the winning one
  std::unordered_map<std::string, size_t> managementIndex;  // key -> entry

  const ProjectDependency* managed(const std::string& key) const {
    auto it = managementIndex.find(key);
    return it == managementIndex.end() ? nullptr : &dependencyManagement[it->second];
  }
  bool relocated = false;  // its one dependency is the relocation target
  // The files of a snapshot as its metadata lists them; empty otherwise.
  std::vector<Metadata::SnapshotVersion> snapshotVersions;
  std::string snapshotFileVersion;  // the version in file names when no entry matches
  // Set for a module found in an Ivy repository; `pomUrl` is then its ivy.xml.
  std::shared_ptr<const ivy::IvyModule> ivy;
};

// Paths inside a repository. Names come from POMs and metadata, which any
// repository may serve: one that could leave its folder ("/", "\\", "..")
// is a ResolutionError.
std::string moduleDirectory(const Module& module);
std::string versionDirectory(const Module& module, const std::string& version);
// `name` as one segment of a path; `what` says where it comes from.
const std::string& safeName(const std::string& name, const std::string& what);

}  // namespace resolver::maven
