/*
 * Works out which repository files a project puts on a class path. artifactsOf chooses the types
 * and classifiers, and fileOf turns each choice into a path. The type supplies the extension and,
 * when no classifier is given, a default one; for a snapshot, these two then select the version
 * that appears in the file name.
 */
#include "resolver/maven/Artifacts.hpp"

#include <set>

namespace resolver::maven {

bool isClassPathType(const std::string& type) {
  static const std::set<std::string> types{"jar",     "test-jar", "bundle",    "maven-plugin", "eclipse-plugin",
                                           "hk2-jar", "orbit",    "scala-jar", "klib"};
  return types.count(type) > 0;
}

std::string extensionOf(const std::string& type) {
  // Not the same list as the class-path types: "ejb" is stored as a jar but is no class-path type,
  // while "klib" is one and keeps its own extension.
  static const std::set<std::string> jars{"jar",     "bundle",    "test-jar",  "maven-plugin", "eclipse-plugin",
                                          "hk2-jar", "orbit",     "scala-jar", "doc",          "src",
                                          "ejb",     "ejb-client"};
  return jars.count(type) ? "jar" : type;
}

namespace {

std::string defaultClassifierOf(const std::string& type) {
  if (type == "test-jar") return "tests";
  if (type == "javadoc") return "javadoc";
  if (type == "java-source") return "sources";
  if (type == "ejb-client") return "client";
  return "";
}

std::string fileVersion(const Project& project, const std::string& classifier, const std::string& extension) {
  if (project.snapshotFileVersion.empty()) return project.version;
  // The first matching entry wins, so the order of the metadata counts; "*" in an entry matches
  // any classifier or extension.
  for (const Metadata::SnapshotVersion& s : project.snapshotVersions)
    if ((s.classifier == classifier || s.classifier == "*") && (s.extension == extension || s.extension == "*"))
      return s.value;
  return project.snapshotFileVersion;
}

ArtifactRef fileOf(const Project& project, const std::string& type, std::string classifier, bool optional) {
  // Has to precede the version lookup and the naming, which both use the classifier: "test-jar" of
  // module a at 1.0 becomes a-1.0-tests.jar.
  if (classifier.empty()) classifier = defaultClassifierOf(type);
  std::string what = project.module.text() + ":" + project.version + " (" + project.pomUrl + ")";
  std::string extension = safeName(extensionOf(type), what);
  std::string name = project.module.artifactId + "-" + safeName(fileVersion(project, classifier, extension), what) +
                     (classifier.empty() ? "" : "-" + safeName(classifier, what)) + "." + extension;
  return {project.repositoryRoot, versionDirectory(project.module, project.version) + "/" + name,
          isSnapshotVersion(project.version), optional, project.module.text() + ":" + project.version};
}

}  // namespace

std::vector<ArtifactRef> artifactsOf(const Project& project, const std::string& type, const std::string& classifier) {
  if (project.relocated) return {};
  if (!type.empty() || !classifier.empty()) {
    std::string t = type.empty() ? "jar" : type;
    if (!isClassPathType(t)) return {};
    return {fileOf(project, t, classifier, false)};
  }
  std::vector<ArtifactRef> out;
  const std::string& packaging = project.packaging;
  // No packaging means jar; only a packaging whose file is not a jar (pom,
  // war, ...) may come without one.
  bool jarRequired = packaging.empty() || extensionOf(packaging) == "jar";
  if (!packaging.empty() && isClassPathType(packaging)) out.push_back(fileOf(project, packaging, "", false));
  ArtifactRef jar = fileOf(project, "jar", "", !jarRequired);
  // Packaging "bundle" gives the same path as the plain jar, so the jar is not added twice; "klib"
  // gives a .klib and an optional .jar.
  if (out.empty() || out.front().path != jar.path) out.push_back(jar);
  return out;
}

}  // namespace resolver::maven
