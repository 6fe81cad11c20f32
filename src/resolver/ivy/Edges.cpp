/*
 * Turns a project and the configurations wanted of it into outgoing edges and files. Both public
 * functions first test project.ivy: null takes the Maven path, otherwise the module's descriptor
 * is read. The Ivy path expands the wanted configurations into an active set and filters
 * dependencies, excludes, artifacts and publications against it. Results are Maven types for both
 * kinds of project.
 */
#include "resolver/ivy/Edges.hpp"

#include <set>

#include "resolver/ivy/ConfMapping.hpp"
#include "resolver/ivy/Configurations.hpp"
#include "resolver/ivy/Files.hpp"
#include "resolver/maven/Artifacts.hpp"

namespace resolver::ivy {

namespace {

std::vector<maven::ProjectDependency> mavenDependencies(const maven::Project& project, const std::string& wanted) {
  static const std::set<std::string> classPath = mavenScopes("");
  const std::set<std::string> scopes = wanted.empty() ? classPath : mavenScopes(wanted);
  std::vector<maven::ProjectDependency> out;
  for (const maven::ProjectDependency& dep : project.dependencies) {
    // A dependency without a scope counts as compile.
    if (!scopes.count(dep.scope.empty() ? "compile" : dep.scope)) continue;
    out.push_back(dep);
    // Dependencies of runtime scope want the runtime configuration of their module.
    if (dep.scope == "runtime" || dep.scope == "test") out.back().configuration = "runtime";
  }
  return out;
}

std::vector<maven::Exclusion> exclusionsOf(const std::vector<IvyExclude>& excludes,
                                           const std::set<std::string>& active) {
  std::vector<maven::Exclusion> out;
  // An exclusion holds just an organisation and a module, so an exclude that names artifacts alone
  // is skipped; with both fields at their "*" default it would otherwise drop every module.
  for (const IvyExclude& e : excludes)
    if (!e.onlyArtifacts && inConfigurations(e.configurations, active)) out.push_back({e.organisation, e.module});
  return out;
}

maven::ArtifactRef fileOf(const maven::Project& project, const IvyArtifact& artifact) {
  // Needs a non-null project.ivy, which filesOf checks before it calls this.
  const IvyModule& found = *project.ivy;
  maven::ArtifactRef ref =
      fileIn(found.root, fileUrl(found.layout.pattern, project.module, project.version, artifact), project.version);
  ref.module = project.module.text() + ":" + project.version;
  return ref;
}

std::string typeOf(const IvyArtifact& artifact) { return artifact.type.empty() ? "jar" : artifact.type; }

}  // namespace

std::vector<maven::ProjectDependency> dependenciesOf(const maven::Project& project, const std::string& wanted) {
  if (!project.ivy) return mavenDependencies(project, wanted);
  const Descriptor& descriptor = project.ivy->descriptor;
  std::set<std::string> active = activeConfigurations(descriptor, wanted);
  std::vector<maven::Exclusion> everywhere = exclusionsOf(descriptor.excludes, active);
  std::vector<maven::ProjectDependency> out;
  for (const IvyDependency& d : descriptor.dependencies) {
    std::string mapped = mappedConfigurations(d.configurations.empty() ? descriptor.defaultMapping : d.configurations,
                                              active, project.module.text() + ":" + project.version);
    // Empty means that the mapping sends nothing to the active configurations, so there is no
    // edge.
    if (mapped.empty()) continue;
    maven::ProjectDependency dep;
    dep.module = {d.organisation.empty() ? project.module.groupId : d.organisation, d.name};
    dep.version = d.revision;
    dep.configuration = mapped;
    dep.exclusions = exclusionsOf(d.excludes, active);
    dep.exclusions.insert(dep.exclusions.end(), everywhere.begin(), everywhere.end());
    // The wildcard pair shuts out every module below this one, while the edge to the module itself
    // stays.
    if (!d.transitive) dep.exclusions.push_back({"*", "*"});
    // Without artifacts there is one edge; with them, one for each artifact in an active
    // configuration, differing in type and classifier alone.
    if (d.artifacts.empty()) out.push_back(dep);
    for (const IvyArtifact& a : d.artifacts) {
      if (!inConfigurations(a.configurations, active)) continue;
      out.push_back(dep);
      out.back().type = typeOf(a);
      out.back().classifier = a.classifier;
    }
  }
  return out;
}

std::vector<maven::ArtifactRef> filesOf(const maven::Project& project, const std::string& wanted,
                                        const std::string& type, const std::string& classifier) {
  if (!project.ivy) return maven::artifactsOf(project, type, classifier);
  const Descriptor& descriptor = project.ivy->descriptor;
  std::vector<IvyArtifact> published = descriptor.publications;
  // The blank artifact stands for the module's jar: typeOf reads its empty type as "jar", and
  // having no configurations puts it in all of them.
  if (!descriptor.declaresPublications) published.push_back({});
  // A named file is looked up without regard to wanted. For an empty type and classifier
  // "sources", t is "jar"; the first publication matching both wins, else an artifact without a
  // name is located through the pattern.
  if (!type.empty() || !classifier.empty()) {
    std::string t = type.empty() ? "jar" : type;
    if (!maven::isClassPathType(t)) return {};
    for (const IvyArtifact& p : published)
      if (typeOf(p) == t && p.classifier == classifier) return {fileOf(project, p)};
    return {fileOf(project, IvyArtifact{"", t, maven::extensionOf(t), classifier, {}})};
  }
  std::set<std::string> active = activeConfigurations(descriptor, wanted);
  std::vector<maven::ArtifactRef> out;
  for (const IvyArtifact& p : published)
    if (maven::isClassPathType(typeOf(p)) && inConfigurations(p.configurations, active))
      out.push_back(fileOf(project, p));
  return out;
}

}  // namespace resolver::ivy
