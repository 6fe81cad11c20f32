#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "resolver/maven/WorkerPool.hpp"
#include "resolver/maven/graph/ExclusionSets.hpp"
#include "resolver/maven/graph/Projects.hpp"

namespace resolver::maven {

// The dependency graph of a resolution, grown to its fixed point: every
// module at one version (the highest that the requests of the graph allow),
// and every path through the graph with the exclusions and the inherited
// dependency management met on the way. Each round takes the requests of the
// nodes still reachable from the roots, so a version that lost leaves no
// trace of its own dependencies.
class Graph {
 public:
  Graph(Projects& projects, int parallelFetches)
      : projects_(projects), pool_(static_cast<size_t>(std::max(1, parallelFetches) - 1)) {}

  void resolve(const std::vector<Dependency>& roots);
  // The files of the graph, breadth first from the roots, each file once.
  std::vector<ArtifactRef> artifacts() const;
  // How many nodes the graph grew to.
  size_t size() const { return nodes_.size(); }

 private:
  // The dependency management met on the way down to a node, as a chain of
  // projects towards the root; the entry closest to the root wins.
  struct Overrides {
    int parent;  // -1 for the empty chain
    const Project* project;
  };
  struct Node {
    Module module;
    std::string constraint;
    std::string type, classifier;
    int exclusions = 0;      // in exclusionSets_
    int overrides = 0;       // management inherited from the nodes above
    std::string requester;   // the project that first asked for it
    std::string expandedAt;  // the version its children were taken from
    std::vector<int> children;
    std::string configuration;  // what it asks of its module (empty: a class path's)
    int coverKey = 0;           // the same for nodes that may cover one another
  };

  // Nodes met so far in breadth-first order, by what a class path takes of
  // them. A node is covered by an earlier one of the same module, file,
  // inherited management and configuration whose exclusions it includes.
  struct Covering {
    explicit Covering(size_t keys) : byKey(keys) {}
    std::vector<std::vector<int>> byKey;  // -> the exclusions of the nodes not covered
    // Whether an earlier node covers `node`; if none does, `node` is noted.
    bool covers(const Node& node, const ExclusionSets& sets);
  };

  int add(Node node);
  void addRoots(const std::vector<Dependency>& roots);
  void settle();
  void rethrowClassPathFailures() const;
  std::vector<int> reachable() const;
  void collectRequests(const std::vector<int>& live);
  void chooseVersions();
  std::string chooseVersion(const Module& module, const std::map<std::string, std::string>& requests);
  std::string pick(const Module& module, const VersionConstraint& constraint);
  std::string relocatedVersion(const Module& module, std::string version) const;
  void fetchMissing();
  bool expand(const std::vector<int>& live);
  std::vector<Node> childrenOf(const Node& node, const Project& project);
  int overridesFor(int inherited, const Project& project);
  const ProjectDependency* overrideOf(int overrides, const std::string& key) const;
  const Project& projectOf(const Module& module) const;
  std::vector<int> classPathOrder() const;

  Projects& projects_;
  WorkerPool pool_;
  ExclusionSets exclusionSets_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> nodeIndex_;
  std::unordered_map<std::string, int> coverKeys_;
  std::vector<int> roots_;
  std::map<Module, std::map<std::string, std::string>> requests_;  // constraint text -> the POM asking
  std::map<Module, std::string> chosen_;
  std::map<std::pair<Module, std::string>, std::shared_ptr<const Project>> loaded_;
  std::map<std::pair<Module, std::string>, std::exception_ptr> failed_;
  std::vector<Overrides> overrides_{{-1, nullptr}};
  std::map<std::string, int> overridesIndex_;
  std::map<Module, std::exception_ptr> unchosen_;  // modules of this round without a version
  std::map<std::pair<Module, std::string>, std::string> picked_;
  std::map<std::pair<Module, std::string>, std::exception_ptr> pickFailures_;
  // Versions whose POM relocates them to another version of the same module.
  std::map<std::pair<Module, std::string>, std::string> relocatedVersions_;
};

}  // namespace resolver::maven
