/*
 * Resolves dependencies into a graph of nodes and reads the class path off it. resolve adds the
 * roots, then settle repeats rounds: walk the reachable nodes, gather their requests, choose one
 * version per module, fetch missing projects and expand nodes into children. Failures to choose or
 * fetch a version are stored rather than thrown, and rethrowClassPathFailures raises the first
 * that still matters at the end. Nodes name their children, exclusion sets and management chains
 * by index.
 */
#include "resolver/maven/graph/Graph.hpp"

#include <algorithm>
#include <deque>
#include <set>

#include "resolver/ivy/Edges.hpp"

namespace resolver::maven {

namespace {

constexpr int kMaxRounds = 200;
// Real graphs have some hundreds of nodes; exclusion sets that no other one
// covers could make a crafted graph grow without end.
constexpr size_t kMaxNodes = 100'000;

// The version that a latest.* constraint picked, as a plain preference: a
// version text from the metadata is never read as a range or keyword.
VersionConstraint preferring(const std::string& version) {
  VersionConstraint constraint;
  constraint.text = version;
  constraint.preferred = {Version(version)};
  return constraint;
}

VersionConstraint parseConstraint(const std::string& text, const Module& module, const std::string& requester) {
  std::optional<VersionConstraint> c = VersionConstraint::parse(text);
  if (!c) throw ResolutionError("Invalid version constraint '" + text + "' of " + module.text() + " in " + requester);
  return *c;
}

}  // namespace

// Equal nodes share one index. The requester is left out of the key, so the first one to ask stays
// on the node and appears in messages.
int Graph::add(Node node) {
  std::string key = node.module.text() + "|" + node.constraint + "|" + node.type + "|" + node.classifier + "|" +
                    std::to_string(node.exclusions) + "|" + std::to_string(node.overrides) + "|" + node.configuration;
  auto [it, inserted] = nodeIndex_.emplace(key, static_cast<int>(nodes_.size()));
  if (!inserted) return it->second;
  if (nodes_.size() == kMaxNodes)
    throw ResolutionError("The dependency graph has more than " + std::to_string(kMaxNodes) + " nodes, at " +
                          node.module.text() + " (from " + node.requester + ")");
  // The constraint and the exclusions are left out: a module has one chosen version whatever was
  // asked, and exclusions are what covers compares. The numbers are dense, so Covering can index a
  // vector with them.
  std::string coverKey = node.module.text() + "|" + node.type + "|" + node.classifier + "|" +
                         std::to_string(node.overrides) + "|" + node.configuration;
  node.coverKey = coverKeys_.emplace(coverKey, static_cast<int>(coverKeys_.size())).first->second;
  nodes_.push_back(std::move(node));
  return it->second;
}

// A node is covered when its exclusions include all those of an earlier node with the same
// coverKey, since the earlier one lets through at least as much. After {a}, a node with {a,b} is
// covered but one with {b} is not. Uncovered nodes are recorded, so the answer depends on the
// order of calls and each walk needs a fresh Covering.
bool Graph::Covering::covers(const Node& node, const ExclusionSets& sets) {
  std::vector<int>& earlier = byKey[static_cast<size_t>(node.coverKey)];
  if (std::any_of(earlier.begin(), earlier.end(),
                  [&](int e) { return sets.includes(node.exclusions, e, node.module); }))
    return true;
  earlier.push_back(node.exclusions);
  return false;
}

void Graph::resolve(const std::vector<Dependency>& roots) {
  addRoots(roots);
  settle();
  rethrowClassPathFailures();
}

void Graph::addRoots(const std::vector<Dependency>& roots) {
  const std::string requester = "the requested dependencies";
  for (const Dependency& root : roots) {
    Module module{root.groupId, root.artifactId};
    parseConstraint(root.version, module, requester);
    int exclusions = exclusionSets_.unite(0, root.exclusions, module.text());
    roots_.push_back(add({module, root.version, root.type, root.classifier, exclusions, 0, requester, "", {}, ""}));
  }
}

// A round settles the versions the reachable nodes ask for, fetches their
// POMs and takes in the dependencies they declare; the graph is complete when
// a round changes nothing. Versions may in theory move back and forth for
// ever: the bound turns that into an error.
void Graph::settle() {
  for (int round = 0;; ++round) {
    if (round == kMaxRounds)
      throw ResolutionError("Resolution did not settle after " + std::to_string(round) + " rounds");
    std::vector<int> live = reachable();
    collectRequests(live);
    std::map<Module, std::string> before = chosen_;
    chooseVersions();
    fetchMissing();
    bool changed = expand(live);
    // A root A with one dependency B takes three rounds: the first expands A, the second B, and
    // the third finds nothing new.
    if (!changed && before == chosen_) break;
  }
}

// Rethrows the failure of the first module on the class path that has one.
void Graph::rethrowClassPathFailures() const {
  for (int index : classPathOrder()) {
    const Module& module = nodes_[static_cast<size_t>(index)].module;
    auto unchosen = unchosen_.find(module);
    if (unchosen != unchosen_.end()) std::rethrow_exception(unchosen->second);
    auto failure = failed_.find({module, chosen_.at(module)});
    if (failure != failed_.end()) std::rethrow_exception(failure->second);
  }
}

std::vector<int> Graph::reachable() const {
  std::vector<bool> seen(nodes_.size(), false);
  std::vector<int> order(roots_.begin(), roots_.end());
  for (int r : roots_) seen[static_cast<size_t>(r)] = true;
  for (size_t i = 0; i < order.size(); ++i)
    for (int child : nodes_[static_cast<size_t>(order[i])].children)
      if (!seen[static_cast<size_t>(child)]) {
        seen[static_cast<size_t>(child)] = true;
        order.push_back(child);
      }
  return order;
}

void Graph::collectRequests(const std::vector<int>& live) {
  requests_.clear();
  for (int index : live) {
    const Node& node = nodes_[static_cast<size_t>(index)];
    // emplace keeps the first requester of each distinct constraint text; later ones asking for
    // the same are not named in a conflict.
    requests_[node.module].emplace(node.constraint, node.requester);
  }
}

void Graph::chooseVersions() {
  chosen_.clear();
  unchosen_.clear();
  for (const auto& [module, requests] : requests_) {
    try {
      // The right side runs before chosen_[module] creates its entry, so a failure leaves none;
      // expand relies on that to skip modules without a version.
      chosen_[module] = chooseVersion(module, requests);
    } catch (const ResolutionError&) {
      // Only fatal if the module is still wanted once the graph settles.
      unchosen_[module] = std::current_exception();
    }
  }
}

std::string Graph::chooseVersion(const Module& module, const std::map<std::string, std::string>& requests) {
  std::vector<VersionConstraint> constraints;
  std::optional<VersionConstraint> latest;
  for (const auto& [text, requester] : requests) {
    VersionConstraint c = parseConstraint(relocatedVersion(module, text), module, requester);
    if (c.latest) {
      // Requests come sorted by text, so of "latest.integration" and "latest.release" the former
      // is used.
      if (!latest) latest = c;
    } else {
      constraints.push_back(std::move(c));
    }
  }
  // merge ignores the latest field, so the keyword is first turned into a concrete version, which
  // then competes with the other preferred ones: a latest of 1.5 and a plain 2.0 give 2.0.
  if (latest) constraints.push_back(preferring(pick(module, *latest)));
  std::optional<VersionConstraint> merged = merge(constraints);
  if (!merged) {
    std::string text = "Conflicting dependencies on " + module.text() + ":";
    for (const auto& [constraint, requester] : requests) text += "\n  " + constraint + " (from " + requester + ")";
    throw ResolutionError(text);
  }
  if (!merged->preferred.empty()) return merged->preferred.front().text();
  return pick(module, *merged);
}

// Remembers both answers and failures by constraint text, so repeated rounds see the same outcome
// without asking projects_ again.
std::string Graph::pick(const Module& module, const VersionConstraint& constraint) {
  auto key = std::make_pair(module, constraint.text);
  auto failed = pickFailures_.find(key);
  if (failed != pickFailures_.end()) std::rethrow_exception(failed->second);
  auto it = picked_.find(key);
  if (it != picked_.end()) return it->second;
  try {
    return picked_[key] = projects_.pickVersion(module, constraint);
  } catch (const ResolutionError&) {
    pickFailures_[key] = std::current_exception();
    throw;
  }
}

std::string Graph::relocatedVersion(const Module& module, std::string version) const {
  // A request for a version that moved stands for the version it moved to.
  for (size_t hops = 0; hops < 16; ++hops) {
    auto it = relocatedVersions_.find({module, version});
    if (it == relocatedVersions_.end()) break;
    version = it->second;
  }
  return version;
}

void Graph::fetchMissing() {
  std::vector<std::pair<Module, std::string>> missing;
  for (const auto& [module, version] : chosen_)
    if (!loaded_.count({module, version}) && !failed_.count({module, version})) missing.emplace_back(module, version);
  if (missing.empty()) return;
  std::vector<std::shared_ptr<const Project>> results(missing.size());
  std::vector<std::exception_ptr> errors(missing.size());
  // Each call writes only its own slot, so the vectors need no lock. Exceptions are caught because
  // run needs a task that does not throw; the shared maps are filled afterwards on this thread.
  pool_.run(missing.size(), [&](size_t i) {
    try {
      results[i] = projects_.project(missing[i].first, missing[i].second);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  });
  for (size_t i = 0; i < missing.size(); ++i) {
    if (errors[i]) {
      // Only fatal if the version is still wanted once the graph settles.
      failed_.emplace(missing[i], errors[i]);
      continue;
    }
    loaded_[missing[i]] = results[i];
    const Project& project = *results[i];
    // A relocated project needs at least one dependency, the first being its new place. Only a
    // move to another version of the same module is recorded, and chooseVersion applies it from
    // the next round on.
    if (project.relocated && project.dependencies.front().module == project.module &&
        project.dependencies.front().version != project.version)
      relocatedVersions_[missing[i]] = project.dependencies.front().version;
  }
}

// Throws out_of_range unless the module has a chosen version that was loaded. expand checks for
// that first; artifacts relies on resolve having succeeded.
const Project& Graph::projectOf(const Module& module) const { return *loaded_.at({module, chosen_.at(module)}); }

// A node covered by one before it in breadth-first order brings nothing the
// class path would take, so its dependencies are not taken in: without this,
// a module that depends on itself under several exclusions would make a node
// of every subset of them.
bool Graph::expand(const std::vector<int>& live) {
  bool changed = false;
  Covering covering(coverKeys_.size());
  for (int index : live) {
    Node& node = nodes_[static_cast<size_t>(index)];
    if (covering.covers(node, exclusionSets_)) {
      // A node that stays covered has no children left and does not count as a change; otherwise
      // settle would run into its round limit.
      changed = changed || !node.children.empty();
      node.children.clear();
      // Lets the node be expanded again if it stops being covered in a later round.
      node.expandedAt.clear();
      continue;
    }
    auto chosen = chosen_.find(node.module);
    if (chosen == chosen_.end()) continue;  // no version for now
    const std::string& version = chosen->second;
    if (node.expandedAt == version) continue;
    changed = true;
    std::vector<Node> children;
    if (loaded_.count({node.module, version})) children = childrenOf(node, projectOf(node.module));
    std::vector<int> indices;
    for (Node& child : children) indices.push_back(add(std::move(child)));
    // add() may have moved the nodes.
    nodes_[static_cast<size_t>(index)].expandedAt = version;
    nodes_[static_cast<size_t>(index)].children = std::move(indices);
  }
  return changed;
}

// Chains are linked lists in overrides_, each entry naming its parent by index. A project without
// management adds no link. The stored pointer stays valid because loaded_ holds the project.
int Graph::overridesFor(int inherited, const Project& project) {
  if (project.dependencyManagement.empty()) return inherited;
  std::string key = std::to_string(inherited) + "|" + project.module.text() + ":" + project.version;
  auto [it, inserted] = overridesIndex_.emplace(key, static_cast<int>(overrides_.size()));
  if (inserted) overrides_.push_back({inherited, &project});
  return it->second;
}

// The walk goes up towards the root without stopping at a match, so the entry nearest the root
// wins: when A leads to B and both manage a key, A's is returned.
const ProjectDependency* Graph::overrideOf(int overrides, const std::string& key) const {
  const ProjectDependency* found = nullptr;
  for (int i = overrides; i > 0; i = overrides_[static_cast<size_t>(i)].parent)
    if (const ProjectDependency* m = overrides_[static_cast<size_t>(i)].project->managed(key)) found = m;
  return found;
}

std::vector<Graph::Node> Graph::childrenOf(const Node& node, const Project& project) {
  // This POM's own management goes only to the children; its dependencies are looked up with
  // node.overrides below.
  int childOverrides = overridesFor(node.overrides, project);
  std::string requester = project.module.text() + ":" + project.version;
  std::vector<Node> children;
  for (ProjectDependency& dep : ivy::dependenciesOf(project, node.configuration)) {
    if (dep.optional || exclusionSets_.excludes(node.exclusions, dep.module)) continue;
    // Management from above overrides what this POM declares.
    if (const ProjectDependency* managed = overrideOf(node.overrides, dep.key())) {
      // An empty managed version leaves the declared one in place, while managed exclusions add to
      // the declared ones.
      if (!managed->version.empty()) dep.version = managed->version;
      dep.exclusions.insert(dep.exclusions.end(), managed->exclusions.begin(), managed->exclusions.end());
    }
    int exclusions = exclusionSets_.unite(node.exclusions, dep.exclusions, dep.module.text());
    children.push_back({dep.module,
                        dep.version,
                        dep.type,
                        dep.classifier,
                        exclusions,
                        childOverrides,
                        requester,
                        "",
                        {},
                        dep.configuration});
  }
  return children;
}

// Covered nodes are dropped and their children are not queued. This also ends cycles: a node met
// again finds its own exclusion set already recorded and is covered.
std::vector<int> Graph::classPathOrder() const {
  Covering covering(coverKeys_.size());
  std::vector<int> order;
  std::deque<int> queue(roots_.begin(), roots_.end());
  while (!queue.empty()) {
    int index = queue.front();
    queue.pop_front();
    const Node& node = nodes_[static_cast<size_t>(index)];
    if (covering.covers(node, exclusionSets_)) continue;
    order.push_back(index);
    queue.insert(queue.end(), node.children.begin(), node.children.end());
  }
  return order;
}

std::vector<ArtifactRef> Graph::artifacts() const {
  std::vector<ArtifactRef> out;
  std::map<std::string, size_t> byUrl;
  for (int index : classPathOrder()) {
    const Node& node = nodes_[static_cast<size_t>(index)];
    for (ArtifactRef& a : ivy::filesOf(projectOf(node.module), node.configuration, node.type, node.classifier)) {
      // The value is the slot the artifact gets in out. A file found again keeps its first place
      // and stays optional only while every finding of it is optional.
      auto [it, inserted] = byUrl.emplace(a.url(), out.size());
      if (inserted)
        out.push_back(std::move(a));
      else
        out[it->second].optional = out[it->second].optional && a.optional;
    }
  }
  return out;
}

}  // namespace resolver::maven
