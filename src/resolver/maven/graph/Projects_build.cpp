/*
 * Builds the effective project of a module: its coordinates, managed versions and dependencies,
 * after parents, profiles, properties and imported BOMs are merged. A request first checks the
 * project cache, then fetches the descriptor and goes to the Ivy or the POM route. The POM route
 * works in a fixed order, because each step reads the result of the one before: parent chain,
 * properties and active profiles, own version, dependency management, then either the relocation
 * or the dependencies. Importing a BOM re-enters the same build, with a chain of names carried
 * along to detect cycles. The mutex is held only to look up or store a finished project.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "base/toolbox/Text.hpp"
#include "resolver/ivy/IvyProject.hpp"
#include "resolver/maven/graph/Projects.hpp"

namespace resolver::maven {

using zelk::toolbox::trimXmlSpace;

namespace {

// Real POMs have a few parents and import BOMs a few levels deep; the bounds
// stop a repository that makes up new ones without end.
constexpr size_t kMaxParents = 64;
constexpr size_t kMaxImportDepth = 64;

// One POM of a project's parent chain, with the profiles active in it.
struct Level {
  // Both pointers borrow from fetched POMs, which fromPom keeps alive through its `chain` for as
  // long as the levels are used.
  const Pom* pom;
  std::vector<const PomProfile*> activeProfiles;
};

using ImportBom = std::function<std::shared_ptr<const Project>(const ProjectDependency& bom)>;

// "a -> b -> ": the names that lead to `name` again.
std::string cycleText(const std::vector<std::string>& names, const std::string& name) {
  std::string text;
  for (const std::string& n : names) text += n + " -> ";
  return text + name;
}

// Profile entries replace the POM's own ones of the same key and add the rest.
void inject(std::vector<PomDependency>& into, const std::vector<PomDependency>& entries) {
  if (entries.empty()) return;
  // Keys are compared as written, before placeholders are expanded, so a profile entry replaces a
  // POM entry only if both spell their coordinates alike.
  auto keyOf = [](const PomDependency& d) { return managementKey(d.groupId, d.artifactId, d.type, d.classifier); };
  std::unordered_map<std::string, size_t> at;
  for (size_t i = 0; i < into.size(); ++i) at.emplace(keyOf(into[i]), i);
  for (const PomDependency& e : entries) {
    // The index is the slot that push_back fills next: with two entries present a new key gets 2.
    // An existing key keeps its index, and the entry is replaced in place without changing the
    // order.
    auto [it, added] = at.emplace(keyOf(e), into.size());
    if (added)
      into.push_back(e);
    else
      into[it->second] = e;
  }
}

// Fields left out in the POM stay empty here, which is how applyManagement later recognises the
// gaps to fill. Only the exact text "true" makes a dependency optional.
ProjectDependency interpolated(const PomDependency& d, const Interpolation& interp) {
  ProjectDependency out;
  out.module = {interp(d.groupId), interp(d.artifactId)};
  out.version = trimXmlSpace(interp(d.version));
  out.type = interp(d.type);
  out.classifier = interp(d.classifier);
  out.scope = interp(d.scope);
  out.optional = interp(d.optional) == "true";
  for (const Exclusion& e : d.exclusions) out.exclusions.push_back({interp(e.groupId), interp(e.artifactId)});
  return out;
}

// Appends the entries whose key is not there yet.
void addMissing(std::vector<ProjectDependency>& into, std::set<std::string>& keys,
                const std::vector<ProjectDependency>& entries) {
  // `keys` must be the same set for every call on one list, as it is what remembers the entries of
  // closer levels. It also drops repeats within `entries`, keeping the first.
  for (const ProjectDependency& e : entries)
    if (keys.insert(e.key()).second) into.push_back(e);
}

bool isImport(const ProjectDependency& d) { return d.scope == "import" && d.type == "pom"; }

// The coordinates the POM declares, its parent's where it leaves them out.
struct Declared {
  std::string groupId, version;
};

// The requested coordinates are the last resort, used when neither the POM nor its parent element
// gives a value. The version is still raw text and may hold a placeholder; fromPom expands it once
// the properties are known.
Declared declared(const Pom& pom, const Module& module, const std::string& version) {
  const std::optional<PomParent>& parent = pom.parent;
  return {!pom.groupId.empty() ? pom.groupId
          : parent             ? parent->groupId
                               : module.groupId,
          !pom.version.empty() ? pom.version
          : parent             ? parent->version
                               : version};
}

void setVersion(PropertyMap& builtins, const std::string& version) {
  for (const char* name : {"project.version", "version", "pom.version"}) builtins[name] = version;
}

PropertyMap builtinProperties(const Pom& pom, const Declared& own) {
  PropertyMap builtins{{"project.groupId", own.groupId},
                       {"project.artifactId", pom.artifactId},
                       {"project.packaging", pom.packaging.empty() ? "jar" : pom.packaging},
                       {"groupId", own.groupId},
                       {"artifactId", pom.artifactId},
                       {"pom.groupId", own.groupId},
                       {"pom.artifactId", pom.artifactId}};
  setVersion(builtins, own.version);
  // Taken from the parent element as written. A POM without a parent gets none of these names.
  if (const std::optional<PomParent>& parent = pom.parent) {
    for (const char* prefix : {"project.parent.", "parent."}) {
      builtins[std::string(prefix) + "groupId"] = parent->groupId;
      builtins[std::string(prefix) + "artifactId"] = parent->artifactId;
      builtins[std::string(prefix) + "version"] = parent->version;
    }
  }
  return builtins;
}

// What profile activations read of the running system: its os.* and
// java.version properties, never one that may hold a secret (a proxy
// password, say).
bool readableByActivation(const std::string& name) { return name.starts_with("os.") || name == "java.version"; }

// Profiles see the properties gathered so far, then those system properties.
ActivationContext seeing(ActivationContext context, const PropertyMap& properties, const Interpolation& interp,
                         const PropertyMap& systemProperties) {
  // Captures the caller's maps and interpolation by reference, so the context must not outlive
  // them. In return each lookup sees the properties as they are at that moment, which
  // gatherProperties relies on while it fills the map.
  context.property = [&](const std::string& name) -> std::optional<std::string> {
    auto it = properties.find(name);
    // A POM property hides a system property of the same name, and its placeholders are expanded
    // on lookup.
    if (it != properties.end()) return interp(it->second);
    auto sys = systemProperties.find(name);
    if (sys != systemProperties.end() && readableByActivation(name)) return sys->second;
    return std::nullopt;
  };
  return context;
}

// The profiles that their activation picks, else those active by default.
std::vector<const PomProfile*> activeProfiles(const Pom& pom, const ActivationContext& context) {
  // Decided for each POM on its own: one activated profile switches off that POM's default ones,
  // but not those of its parents or children. A profile without an activation is never active
  // here.
  std::vector<const PomProfile*> byDefault, activated;
  for (const PomProfile& profile : pom.profiles) {
    if (!profile.activation) continue;
    if (isActive(*profile.activation, context))
      activated.push_back(&profile);
    else if (profile.activation->activeByDefault == "true")
      byDefault.push_back(&profile);
  }
  return activated.empty() ? byDefault : activated;
}

// Properties from the farthest parent down, each POM's active profiles after
// its own properties.
void gatherProperties(std::vector<Level>& lineage, PropertyMap& properties, const ActivationContext& context,
                      const Interpolation& interp) {
  // The lineage has the POM first and its farthest parent last, so walking backwards lets closer
  // values overwrite: a parent's v=1 followed by the child's v=2 leaves 2.
  for (size_t i = lineage.size(); i-- > 0;) {
    Level& level = lineage[i];
    for (const auto& [k, v] : level.pom->properties) properties[k] = v;
    // Needed after each change to the map that `interp` reads, before activations or later steps
    // expand anything again.
    interp.forget();
    // Must come after this POM's own properties and before its profiles' ones: an activation can
    // test what the POM and its farther parents set, but not what a child sets.
    level.activeProfiles = activeProfiles(*level.pom, context);
    for (const PomProfile* profile : level.activeProfiles)
      for (const auto& [k, v] : profile->properties) properties[k] = v;
    interp.forget();
  }
}

// A BOM imported among the dependencies counts as one imported in the
// dependency management.
void addImportsAmongDependencies(std::vector<ProjectDependency>& imports, const Level& level,
                                 const Interpolation& interp) {
  auto importsAmong = [&](const std::vector<PomDependency>& declared) {
    for (const PomDependency& d : declared) {
      if (d.scope != "import" && d.scope.find('$') == std::string::npos) continue;  // most: no need to expand
      // Whether it is an import is decided on the expanded values. One without a version is left
      // out, as there would be no BOM to look up.
      if (ProjectDependency dep = interpolated(d, interp); isImport(dep) && !dep.version.empty())
        imports.push_back(std::move(dep));
    }
  };
  importsAmong(level.pom->dependencies);
  for (const PomProfile* profile : level.activeProfiles) importsAmong(profile->dependencies);
}

// At each level the POM's own entries, then the BOMs it imports, before those
// of its parent; the first entry of a key wins.
void manageDependencies(Project& project, const std::vector<Level>& lineage, const Interpolation& interp,
                        const ImportBom& importBom) {
  // Shared by all levels, so that an entry of the POM also shuts out the same key in its parents
  // and in their BOMs.
  std::set<std::string> managedKeys;
  for (const Level& level : lineage) {
    // A copy, because the profile entries are merged into it while the fetched POM is shared and
    // must not change.
    std::vector<PomDependency> raw = level.pom->dependencyManagement;
    for (const PomProfile* profile : level.activeProfiles) inject(raw, profile->dependencyManagement);
    std::vector<ProjectDependency> own, imports;
    for (const PomDependency& d : raw) {
      ProjectDependency dep = interpolated(d, interp);
      (isImport(dep) ? imports : own).push_back(std::move(dep));
    }
    addImportsAmongDependencies(imports, level, interp);
    // Own entries go in before the imported ones: if the POM manages a library at 2.0 and its BOM
    // says 1.0, 2.0 stays. Among several BOMs the one imported first wins.
    addMissing(project.dependencyManagement, managedKeys, own);
    for (const ProjectDependency& bom : imports)
      addMissing(project.dependencyManagement, managedKeys, importBom(bom)->dependencyManagement);
  }
  // Built last, when the list has its final order, since it stores positions. Adding or moving
  // managed entries afterwards would make it point to the wrong ones.
  for (size_t i = 0; i < project.dependencyManagement.size(); ++i)
    project.managementIndex.emplace(project.dependencyManagement[i].key(), i);
}

// The target becomes the project's only dependency, and parts that the relocation leaves out come
// from the POM itself: with just a new group given, artifact and version stay the same.
// `own.version` must already be expanded.
void relocate(Project& project, const PomRelocation& r, const Declared& own, const std::string& artifactId,
              const Interpolation& interp) {
  ProjectDependency target;
  target.module = {r.groupId.empty() ? own.groupId : interp(r.groupId),
                   r.artifactId.empty() ? artifactId : interp(r.artifactId)};
  target.version = r.version.empty() ? own.version : std::string(trimXmlSpace(interp(r.version)));
  project.relocated = true;
  project.dependencies.push_back(std::move(target));
}

// The POM's dependencies, then those it inherits; a key declared closer wins.
void inheritDependencies(Project& project, const std::vector<Level>& lineage, const Interpolation& interp) {
  // An entry declared closer replaces the inherited one as a whole; their versions, scopes and
  // exclusions are not combined.
  std::set<std::string> keys;
  for (const Level& level : lineage) {
    std::vector<PomDependency> raw = level.pom->dependencies;
    for (const PomProfile* profile : level.activeProfiles) inject(raw, profile->dependencies);
    std::vector<ProjectDependency> declared;
    for (const PomDependency& d : raw) declared.push_back(interpolated(d, interp));
    addMissing(project.dependencies, keys, declared);
  }
}

// Management fills only a version or scope that is missing, so a dependency's own 1.5 stands
// against a managed 1.2. Optional holds if either side says so, and exclusions of both sides add
// up.
void applyManagement(Project& project) {
  for (ProjectDependency& dep : project.dependencies) {
    const ProjectDependency* managed = project.managed(dep.key());
    if (!managed) continue;
    const ProjectDependency& m = *managed;
    if (dep.version.empty()) dep.version = m.version;
    if (dep.scope.empty()) dep.scope = m.scope;
    if (!dep.optional) dep.optional = m.optional;
    dep.exclusions.insert(dep.exclusions.end(), m.exclusions.begin(), m.exclusions.end());
  }
}

}  // namespace

// Each request starts with its own empty import chain, so threads that resolve at the same time do
// not see each other's imports.
std::shared_ptr<const Project> Projects::project(const Module& module, const std::string& version) {
  std::vector<std::string> importChain;
  return build(module, version, importChain);
}

std::shared_ptr<const Project> Projects::build(const Module& module, const std::string& version,
                                               std::vector<std::string>& importChain) {
  std::string self = coordinates(module, version);
  {
    // The lock ends with this block on purpose: fetch() takes the same mutex, and so does the
    // nested build() of an imported BOM, which would deadlock on a plain std::mutex.
    std::lock_guard lock(mutex_);
    auto it = projects_.find(self);
    if (it != projects_.end()) return it->second;
  }
  const Outcome& outcome = fetch(module, version);
  if (!outcome.fetched) throw ResolutionError("Error downloading " + self + joinedLines(outcome.failures));
  std::shared_ptr<const Project> built = outcome.fetched->ivy ? ivy::ivyProject(module, version, outcome.fetched->ivy)
                                                              : fromPom(module, version, outcome.fetched, importChain);
  std::lock_guard lock(mutex_);
  // Two threads may have built the same project meanwhile. emplace keeps the one stored first, and
  // both callers get that one.
  return projects_.emplace(self, std::move(built)).first->second;
}

std::shared_ptr<const Project> Projects::fromPom(const Module& module, const std::string& version,
                                                 const std::shared_ptr<const Fetched>& fetched,
                                                 std::vector<std::string>& importChain) {
  std::string self = coordinates(module, version);
  std::vector<std::shared_ptr<const Fetched>> chain = parents(fetched, self);
  std::vector<Level> lineage;
  for (const std::shared_ptr<const Fetched>& f : chain) lineage.push_back({&f->pom, {}});

  const Pom& pom = fetched->pom;
  Declared own = declared(pom, module, version);
  PropertyMap builtins = builtinProperties(pom, own);
  PropertyMap properties;
  // Holds the addresses of both maps, so they can still be filled below. `expansion_` belongs to
  // the Projects object and is shared by all the projects it builds.
  Interpolation interp({&builtins, &properties}, self, &expansion_);
  gatherProperties(lineage, properties, seeing(activation_, properties, interp, settings_.systemProperties), interp);
  // The version can depend on properties that were only just gathered: ${revision} with revision
  // set to 1.4 becomes 1.4. The built-in names are then set again, so that ${project.version}
  // gives the expanded value from here on.
  own.version = trimXmlSpace(interp(own.version));
  setVersion(builtins, own.version);
  interp.forget();

  auto project = std::make_shared<Project>();
  // The coordinates that were asked for, not those the POM declares, so the project matches its
  // key in the cache.
  project->module = module;
  project->version = version;
  project->packaging = interp(pom.packaging);
  project->repositoryRoot = fetched->repositoryRoot;
  project->pomUrl = fetched->url;
  project->snapshotVersions = fetched->snapshotVersions;
  project->snapshotFileVersion = fetched->snapshotFileVersion;
  manageDependencies(*project, lineage, interp,
                     [&](const ProjectDependency& bom) { return importBom(bom, self, importChain); });
  // A relocated project lists no dependencies of its own, only the module it points to.
  if (pom.relocation) {
    relocate(*project, *pom.relocation, own, pom.artifactId, interp);
  } else {
    inheritDependencies(*project, lineage, interp);
    applyManagement(*project);
  }
  return project;
}

std::vector<std::shared_ptr<const Projects::Fetched>> Projects::parents(const std::shared_ptr<const Fetched>& pom,
                                                                        const std::string& self) {
  std::vector<std::shared_ptr<const Fetched>> chain{pom};
  std::vector<std::string> chainNames{self};
  // Ends at the first POM without a parent. The reference stays valid while the chain grows,
  // because it points into the fetched POM and not into the vector.
  while (const std::optional<PomParent>& parent = chain.back()->pom.parent) {
    if (parent->version.empty()) throw ResolutionError("No parent version found in " + chain.back()->url);
    if (chain.size() == kMaxParents)
      throw ResolutionError(self + " has more than " + std::to_string(kMaxParents) + " parents");
    Module parentModule{parent->groupId, parent->artifactId};
    // Parent coordinates are used exactly as written, since properties are gathered only after the
    // whole chain is known.
    std::string name = coordinates(parentModule, parent->version);
    if (std::find(chainNames.begin(), chainNames.end(), name) != chainNames.end())
      throw ResolutionError("Cycle in the parents of " + self + ": " + cycleText(chainNames, name));
    const Outcome& p = fetch(parentModule, parent->version);
    if (!p.fetched)
      throw ResolutionError("Error downloading " + name + ", the parent of " + chainNames.back() +
                            joinedLines(p.failures));
    chain.push_back(p.fetched);
    chainNames.push_back(name);
  }
  return chain;
}

std::shared_ptr<const Project> Projects::importBom(const ProjectDependency& bom, const std::string& self,
                                                   std::vector<std::string>& importChain) {
  std::string name = coordinates(bom.module, bom.version);
  if (importChain.size() == kMaxImportDepth)
    throw ResolutionError("The BOM imports of " + importChain.front() + " nest more than " +
                          std::to_string(kMaxImportDepth) + " deep");
  // Pushed before the check below, so that a BOM importing itself is caught too and reads "a ->
  // a". The projects cache cannot stop a cycle, as it receives a project only once its imports are
  // done.
  importChain.push_back(self);
  if (std::find(importChain.begin(), importChain.end(), name) != importChain.end())
    throw ResolutionError("Cycle in the imported BOMs of " + importChain.front() + ": " + cycleText(importChain, name));
  std::shared_ptr<const Project> imported = build(bom.module, bom.version, importChain);
  // Skipped when the build throws; the chain is local to the request, which then fails as a whole.
  // On success the pop lets sibling imports start from the same chain, so importing one BOM twice
  // is not taken for a cycle.
  importChain.pop_back();
  return imported;
}

}  // namespace resolver::maven
