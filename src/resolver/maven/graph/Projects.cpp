#include "resolver/maven/graph/Projects.hpp"

#include <algorithm>
#include <set>

#include "resolver/FetchError.hpp"
#include "resolver/ivy/IvyProject.hpp"
#include "resolver/ivy/Revisions.hpp"
#include "resolver/maven/Text.hpp"

namespace resolver::maven {

std::string managementKey(const std::string& groupId, const std::string& artifactId, const std::string& type,
                          const std::string& classifier) {
  return groupId + ":" + artifactId + ":" + (type.empty() ? "jar" : type) + ":" + classifier;
}

const std::string& safeName(const std::string& name, const std::string& what) {
  bool unsafe = name == "." || name == ".." || std::any_of(name.begin(), name.end(), [](char c) {
                  return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                });
  if (unsafe) throw ResolutionError("Invalid name '" + name + "' in " + what);
  return name;
}

std::string moduleDirectory(const Module& module) {
  std::string group = safeName(module.groupId, module.text());
  std::replace(group.begin(), group.end(), '.', '/');
  return group + "/" + safeName(module.artifactId, module.text());
}

std::string versionDirectory(const Module& module, const std::string& version) {
  return moduleDirectory(module) + "/" + safeName(baseVersion(version), module.text() + ":" + version);
}

namespace {

// Real POMs have a few parents and import BOMs a few levels deep; the bounds
// stop a repository that makes up new ones without end.
constexpr size_t kMaxParents = 64;
constexpr size_t kMaxImportDepth = 64;

std::string coordinates(const Module& module, const std::string& version) { return module.text() + ":" + version; }

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

// Profile entries replace the POM's own ones of the same key and add the rest.
void inject(std::vector<PomDependency>& into, const std::vector<PomDependency>& entries) {
  for (const PomDependency& e : entries) {
    auto same = std::find_if(into.begin(), into.end(), [&](const PomDependency& d) {
      return managementKey(d.groupId, d.artifactId, d.type, d.classifier) ==
             managementKey(e.groupId, e.artifactId, e.type, e.classifier);
    });
    if (same != into.end()) *same = e;
    else into.push_back(e);
  }
}

ProjectDependency interpolated(const PomDependency& d, const Interpolation& interp) {
  ProjectDependency out;
  out.module = {interp(d.groupId), interp(d.artifactId)};
  out.version = trim(interp(d.version));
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
  for (const ProjectDependency& e : entries)
    if (keys.insert(e.key()).second) into.push_back(e);
}

bool isImport(const ProjectDependency& d) { return d.scope == "import" && d.type == "pom"; }

}  // namespace

Projects::Projects(std::vector<RepositoryLayout> repositories, Source& source, Settings settings)
    : repositories_(std::move(repositories)), source_(source), settings_(std::move(settings)) {
  const PropertyMap& sys = settings_.systemProperties;
  auto get = [&](const char* name) {
    auto it = sys.find(name);
    return it == sys.end() ? std::string() : it->second;
  };
  activation_.osName = get("os.name");
  activation_.osArch = get("os.arch");
  activation_.osVersion = get("os.version");
  activation_.pathSeparator = get("path.separator");
  activation_.jdkVersion = settings_.jdkVersion;
}

std::optional<std::string> Projects::fetchText(const std::string& repository, const std::string& path, bool changing,
                                               std::vector<std::string>& failures) {
  try {
    std::optional<std::string> text = source_.fetchText(repository, path, changing);
    if (!text) failures.push_back("not found: " + repository + "/" + path);
    return text;
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository + "/" + path));
    return std::nullopt;
  }
}

std::optional<Projects::Fetched> Projects::fetchFrom(const std::string& repository, const Module& module,
                                                     const std::string& version, std::vector<std::string>& failures) {
  std::string dir = versionDirectory(module, version);
  bool snapshot = isSnapshotVersion(version);
  Fetched f;
  f.repositoryRoot = repository;
  std::string path = dir + "/" + module.artifactId + "-" + version + ".pom";
  std::optional<std::string> text = fetchText(repository, path, snapshot, failures);
  if (!text && snapshot && version.ends_with("SNAPSHOT")) {
    // A deployed snapshot names its files with a timestamp that only its
    // metadata knows.
    std::string metadataPath = dir + "/maven-metadata.xml";
    std::optional<std::string> metadataText = fetchText(repository, metadataPath, true, failures);
    if (!metadataText) return std::nullopt;
    Metadata metadata = parseMetadata(*metadataText, repository + "/" + metadataPath);
    f.snapshotVersions = metadata.snapshotVersions;
    std::string base = version.substr(0, version.size() - std::string("SNAPSHOT").size());
    f.snapshotFileVersion = metadata.snapshotTimestamp.empty()
                                ? version
                                : base + metadata.snapshotTimestamp + "-" + metadata.snapshotBuildNumber;
    auto valueFor = [&](const std::string& extension) -> std::string {
      for (const Metadata::SnapshotVersion& s : metadata.snapshotVersions)
        if ((s.classifier.empty() || s.classifier == "*") && (s.extension == extension || s.extension == "*"))
          return s.value;
      return "";
    };
    std::string value = valueFor("pom");
    if (value.empty()) value = f.snapshotFileVersion;
    path = dir + "/" + module.artifactId + "-" + safeName(value, repository + "/" + metadataPath) + ".pom";
    text = fetchText(repository, path, true, failures);
  }
  if (!text) return std::nullopt;
  f.url = repository + "/" + path;
  f.pom = parsePom(*text, f.url);
  return f;
}

std::optional<Projects::Fetched> Projects::fetchFromIvy(const RepositoryLayout& repository, const Module& module,
                                                        const std::string& version, std::vector<std::string>& failures) {
  auto fetchText = [&](const std::string& root, const std::string& path, bool changing) {
    return this->fetchText(root, path, changing, failures);
  };
  std::shared_ptr<const ivy::IvyModule> found = ivy::findIvyModule(repository, module, version, fetchText);
  if (!found) return std::nullopt;
  Fetched f;
  f.repositoryRoot = repository.root;
  f.url = found->descriptorUrl;
  f.ivy = std::move(found);
  return f;
}

Projects::Outcome Projects::fetchUncached(const Module& module, const std::string& version) {
  Outcome outcome;
  for (const RepositoryLayout& repository : repositories_) {
    std::optional<Fetched> f = repository.ivy ? fetchFromIvy(repository, module, version, outcome.failures)
                                              : fetchFrom(repository.root, module, version, outcome.failures);
    if (f) {
      outcome.fetched = std::make_shared<const Fetched>(std::move(*f));
      outcome.failures.clear();
      break;
    }
  }
  return outcome;
}

const Projects::Outcome& Projects::fetch(const Module& module, const std::string& version) {
  std::string key = coordinates(module, version);
  std::shared_future<Outcome> future;
  std::promise<Outcome> promise;
  bool mine = false;
  {
    std::lock_guard lock(mutex_);
    auto it = fetched_.find(key);
    if (it == fetched_.end()) {
      future = promise.get_future().share();
      fetched_.emplace(key, future);
      mine = true;
    } else {
      future = it->second;
    }
  }
  if (mine) {
    try {
      promise.set_value(fetchUncached(module, version));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }
  return future.get();
}

std::shared_ptr<const Project> Projects::project(const Module& module, const std::string& version) {
  std::vector<std::string> importChain;
  return build(module, version, importChain);
}

std::shared_ptr<const Project> Projects::build(const Module& module, const std::string& version,
                                               std::vector<std::string>& importChain) {
  std::string self = coordinates(module, version);
  {
    std::lock_guard lock(mutex_);
    auto it = projects_.find(self);
    if (it != projects_.end()) return it->second;
  }
  const Outcome& outcome = fetch(module, version);
  if (!outcome.fetched) throw ResolutionError("Error downloading " + self + joinedLines(outcome.failures));
  if (outcome.fetched->ivy) {
    std::lock_guard lock(mutex_);
    return projects_.emplace(self, ivy::ivyProject(module, version, outcome.fetched->ivy)).first->second;
  }

  // The POM and its parents, the POM first.
  std::vector<std::shared_ptr<const Fetched>> chain{outcome.fetched};
  std::vector<std::string> chainNames{self};
  while (const std::optional<PomParent>& parent = chain.back()->pom.parent) {
    if (parent->version.empty()) throw ResolutionError("No parent version found in " + chain.back()->url);
    if (chain.size() == kMaxParents)
      throw ResolutionError(self + " has more than " + std::to_string(kMaxParents) + " parents");
    Module parentModule{parent->groupId, parent->artifactId};
    std::string name = coordinates(parentModule, parent->version);
    if (std::find(chainNames.begin(), chainNames.end(), name) != chainNames.end()) {
      std::string text;
      for (const std::string& n : chainNames) text += n + " -> ";
      throw ResolutionError("Cycle in the parents of " + self + ": " + text + name);
    }
    const Outcome& p = fetch(parentModule, parent->version);
    if (!p.fetched)
      throw ResolutionError("Error downloading " + name + ", the parent of " + chainNames.back() +
                            joinedLines(p.failures));
    chain.push_back(p.fetched);
    chainNames.push_back(name);
  }

  // Built-in properties come from the POM, with its parent's coordinates
  // where it leaves them out.
  const Pom& pom = outcome.fetched->pom;
  const std::optional<PomParent>& parent = pom.parent;
  std::string groupId = !pom.groupId.empty() ? pom.groupId : parent ? parent->groupId : module.groupId;
  std::string declaredVersion = !pom.version.empty() ? pom.version : parent ? parent->version : version;
  PropertyMap builtins{{"project.groupId", groupId},
                       {"project.artifactId", pom.artifactId},
                       {"project.packaging", pom.packaging.empty() ? "jar" : pom.packaging},
                       {"groupId", groupId},
                       {"artifactId", pom.artifactId},
                       {"pom.groupId", groupId},
                       {"pom.artifactId", pom.artifactId}};
  for (const char* name : {"project.version", "version", "pom.version"}) builtins[name] = declaredVersion;
  if (parent) {
    for (const char* prefix : {"project.parent.", "parent."}) {
      builtins[std::string(prefix) + "groupId"] = parent->groupId;
      builtins[std::string(prefix) + "artifactId"] = parent->artifactId;
      builtins[std::string(prefix) + "version"] = parent->version;
    }
  }

  // Properties from the farthest parent down, each POM's active profiles
  // after its own properties.
  PropertyMap properties;
  Interpolation interp({&builtins, &properties, &settings_.systemProperties}, &settings_.environment, self);
  ActivationContext context = activation_;
  context.property = [&](const std::string& name) -> std::optional<std::string> {
    auto it = properties.find(name);
    if (it != properties.end()) return interp(it->second);
    auto sys = settings_.systemProperties.find(name);
    if (sys != settings_.systemProperties.end()) return sys->second;
    return std::nullopt;
  };
  std::vector<std::vector<const PomProfile*>> activeProfiles(chain.size());
  for (size_t i = chain.size(); i-- > 0;) {
    const Pom& level = chain[i]->pom;
    for (const auto& [k, v] : level.properties) properties[k] = v;
    std::vector<const PomProfile*> byDefault, activated;
    for (const PomProfile& profile : level.profiles) {
      if (!profile.activation) continue;
      if (isActive(*profile.activation, context)) activated.push_back(&profile);
      else if (profile.activation->activeByDefault == "true") byDefault.push_back(&profile);
    }
    activeProfiles[i] = activated.empty() ? byDefault : activated;
    for (const PomProfile* profile : activeProfiles[i])
      for (const auto& [k, v] : profile->properties) properties[k] = v;
  }
  std::string projectVersion = trim(interp(declaredVersion));
  for (const char* name : {"project.version", "version", "pom.version"}) builtins[name] = projectVersion;

  auto project = std::make_shared<Project>();
  project->module = module;
  project->version = version;
  project->packaging = interp(pom.packaging);
  project->repositoryRoot = outcome.fetched->repositoryRoot;
  project->pomUrl = outcome.fetched->url;
  project->snapshotVersions = outcome.fetched->snapshotVersions;
  project->snapshotFileVersion = outcome.fetched->snapshotFileVersion;

  // Dependency management: at each level the POM's own entries, then the
  // BOMs it imports, before those of its parent; the first entry of a key wins.
  std::set<std::string> managedKeys;
  for (size_t i = 0; i < chain.size(); ++i) {
    std::vector<PomDependency> raw = chain[i]->pom.dependencyManagement;
    for (const PomProfile* profile : activeProfiles[i]) inject(raw, profile->dependencyManagement);
    std::vector<ProjectDependency> own, imports;
    for (const PomDependency& d : raw) {
      ProjectDependency dep = interpolated(d, interp);
      (isImport(dep) ? imports : own).push_back(std::move(dep));
    }
    // A BOM imported among the dependencies counts as one imported here.
    auto importsAmong = [&](const std::vector<PomDependency>& declared) {
      for (const PomDependency& d : declared) {
        if (d.scope != "import" && d.scope.find('$') == std::string::npos) continue;  // most: no need to expand
        if (ProjectDependency dep = interpolated(d, interp); isImport(dep) && !dep.version.empty())
          imports.push_back(std::move(dep));
      }
    };
    importsAmong(chain[i]->pom.dependencies);
    for (const PomProfile* profile : activeProfiles[i]) importsAmong(profile->dependencies);
    addMissing(project->dependencyManagement, managedKeys, own);
    for (const ProjectDependency& bom : imports) {
      std::string name = coordinates(bom.module, bom.version);
      if (importChain.size() == kMaxImportDepth)
        throw ResolutionError("The BOM imports of " + importChain.front() + " nest more than " +
                              std::to_string(kMaxImportDepth) + " deep");
      importChain.push_back(self);
      if (std::find(importChain.begin(), importChain.end(), name) != importChain.end()) {
        std::string text;
        for (const std::string& n : importChain) text += n + " -> ";
        throw ResolutionError("Cycle in the imported BOMs of " + importChain.front() + ": " + text + name);
      }
      std::shared_ptr<const Project> imported = build(bom.module, bom.version, importChain);
      importChain.pop_back();
      addMissing(project->dependencyManagement, managedKeys, imported->dependencyManagement);
    }
  }
  for (size_t i = 0; i < project->dependencyManagement.size(); ++i)
    project->managementIndex.emplace(project->dependencyManagement[i].key(), i);

  if (pom.relocation) {
    const PomRelocation& r = *pom.relocation;
    ProjectDependency target;
    target.module = {r.groupId.empty() ? groupId : interp(r.groupId),
                     r.artifactId.empty() ? pom.artifactId : interp(r.artifactId)};
    target.version = r.version.empty() ? projectVersion : trim(interp(r.version));
    project->relocated = true;
    project->dependencies.push_back(std::move(target));
  } else {
    // Dependencies: the POM's, then those it inherits; a key declared closer wins.
    std::set<std::string> keys;
    for (size_t i = 0; i < chain.size(); ++i) {
      std::vector<PomDependency> raw = chain[i]->pom.dependencies;
      for (const PomProfile* profile : activeProfiles[i]) inject(raw, profile->dependencies);
      std::vector<ProjectDependency> level;
      for (const PomDependency& d : raw) level.push_back(interpolated(d, interp));
      addMissing(project->dependencies, keys, level);
    }
    for (ProjectDependency& dep : project->dependencies) {
      const ProjectDependency* managed = project->managed(dep.key());
      if (!managed) continue;
      const ProjectDependency& m = *managed;
      if (dep.version.empty()) dep.version = m.version;
      if (dep.scope.empty()) dep.scope = m.scope;
      if (!dep.optional) dep.optional = m.optional;
      dep.exclusions.insert(dep.exclusions.end(), m.exclusions.begin(), m.exclusions.end());
    }
  }

  std::lock_guard lock(mutex_);
  return projects_.emplace(self, std::move(project)).first->second;
}

std::vector<std::string> Projects::candidates(const Metadata& metadata, const VersionConstraint& constraint) const {
  std::vector<Version> listed;
  for (const std::string& v : metadata.versions) listed.emplace_back(v);
  std::sort(listed.begin(), listed.end(), [](const Version& a, const Version& b) { return a > b; });
  std::vector<std::string> out;
  auto add = [&](const std::string& v) {
    if (!v.empty() && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  if (!constraint.latest) {
    if (!metadata.release.empty() && constraint.interval.contains(Version(metadata.release))) add(metadata.release);
    for (const Version& v : listed)
      if (constraint.interval.contains(v)) add(v.text());
    return out;
  }
  switch (*constraint.latest) {
    case Latest::Release:
      add(metadata.release);
      if (!isSnapshotVersion(metadata.latest)) add(metadata.latest);
      for (const Version& v : listed)
        if (!v.isSnapshot()) add(v.text());
      break;
    case Latest::Integration:
      add(metadata.latest);
      for (const Version& v : listed) add(v.text());
      break;
    case Latest::Stable:
      for (const Version& v : listed) {
        const std::string& t = v.text();
        bool stable = !v.isSnapshot() && std::none_of(t.begin(), t.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        size_t segment = 0;
        for (char c : t) {
          segment = (c == '.' || c == '-') ? 0 : segment + 1;
          if (segment > 5) stable = false;
        }
        if (stable) add(t);
      }
      break;
  }
  return out;
}

std::optional<Metadata> Projects::versionsFromListing(const std::string& repository, const std::string& path,
                                                     std::vector<std::string>& failures) {
  std::optional<std::vector<std::string>> entries;
  try {
    entries = source_.listing(repository, path);
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository + "/" + path));
  }
  // A listing that shows the metadata file is no stand-in for it.
  if (!entries || std::find(entries->begin(), entries->end(), "maven-metadata.xml") != entries->end())
    return std::nullopt;
  Metadata metadata;
  for (const std::string& entry : *entries)
    if (entry.size() > 1 && entry.back() == '/') metadata.versions.push_back(entry.substr(0, entry.size() - 1));
  return metadata;
}

std::optional<Metadata> Projects::revisionsOfIvyModule(const RepositoryLayout& repository, const Module& module,
                                                       std::string& path, std::vector<std::string>& failures) {
  std::optional<ivy::RevisionListing> where = ivy::revisionListing(repository, module);
  if (!where) {
    failures.push_back("the Ivy pattern " + repository.ivy->metadataPattern + " keeps no folder of revisions");
    return std::nullopt;
  }
  path = where->path;
  std::optional<std::vector<std::string>> entries;
  try {
    entries = source_.listing(repository.root, path);
    if (!entries) failures.push_back("not found: " + repository.root + "/" + path);
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository.root + "/" + path));
  }
  if (!entries) return std::nullopt;
  Metadata metadata;
  metadata.versions = ivy::listedRevisions(*where, *entries);
  return metadata;
}

std::string Projects::pickVersion(const Module& module, const VersionConstraint& constraint) {
  std::vector<std::string> failures;
  for (const RepositoryLayout& layout : repositories_) {
    const std::string& repository = layout.root;
    std::string path = moduleDirectory(module) + "/maven-metadata.xml";
    std::optional<Metadata> metadata;
    if (layout.ivy) {
      metadata = revisionsOfIvyModule(layout, module, path, failures);
    } else if (std::optional<std::string> text = fetchText(repository, path, true, failures)) {
      metadata = parseMetadata(*text, repository + "/" + path);
    } else {
      // Without metadata, the versions are the sub-folders the repository lists.
      path = moduleDirectory(module) + "/";
      metadata = versionsFromListing(repository, path, failures);
    }
    if (!metadata) continue;
    for (const std::string& candidate : candidates(*metadata, constraint))
      if (fetch(module, candidate).fetched) return candidate;
    failures.push_back("No version available in " +
                       (constraint.latest ? constraint.text : constraint.interval.text()) + " (" + repository + "/" +
                       path + ")");
  }
  throw ResolutionError("Error downloading " + module.text() + ":" + constraint.text + joinedLines(failures));
}

}  // namespace resolver::maven
