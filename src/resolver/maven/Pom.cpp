/*
 * Reads POM and maven-metadata.xml text into plain structs with pugixml. Both parsers get their
 * root element from parseRoot, which raises the errors for malformed input, and then copy out the
 * children they need through small readers. A missing element yields an empty string or list
 * rather than an error, so deciding whether a value is required is left to the caller. The results
 * own their strings and do not depend on the XML document.
 */
#include "resolver/maven/Pom.hpp"

#include "base/toolbox/Text.hpp"
#include "resolver/maven/XmlRoot.hpp"

namespace resolver::maven {

using zelk::toolbox::trimXmlSpace;

namespace {

// The element's text content (all of its text and CDATA), trimmed.
std::string text(const pugi::xml_node& node) {
  std::string out;
  // A CDATA section splits the content into several nodes, so they are joined before trimming:
  // "1." followed by a CDATA "2" reads as "1.2". Text inside child elements is not included.
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
  return std::string(trimXmlSpace(out));
}

// pugixml returns a null node for a missing child, and a null node has no children, so the result
// is then empty. A missing element and an empty one look the same here.
std::string childText(const pugi::xml_node& node, const char* name) { return text(node.child(name)); }

std::vector<std::pair<std::string, std::string>> readProperties(const pugi::xml_node& node) {
  std::vector<std::pair<std::string, std::string>> out;
  // The element's name is the property's name. Order and duplicates are kept, so whoever builds a
  // lookup table from the pairs decides which duplicate wins.
  for (pugi::xml_node p : node.child("properties").children())
    if (p.type() == pugi::node_element) out.emplace_back(p.name(), text(p));
  return out;
}

std::vector<PomDependency> readDependencies(const pugi::xml_node& dependencies) {
  std::vector<PomDependency> out;
  for (pugi::xml_node d : dependencies.children("dependency")) {
    // Filled by position: the order must follow the fields of PomDependency. All of them are
    // strings, so a swap would still compile. "optional" stays text because it may hold a ${...}
    // not yet replaced.
    PomDependency dep{
        childText(d, "groupId"),    childText(d, "artifactId"), childText(d, "version"),  childText(d, "type"),
        childText(d, "classifier"), childText(d, "scope"),      childText(d, "optional"), {}};
    for (pugi::xml_node e : d.child("exclusions").children("exclusion"))
      dep.exclusions.push_back({childText(e, "groupId"), childText(e, "artifactId")});
    out.push_back(std::move(dep));
  }
  return out;
}

PomActivation readActivation(const pugi::xml_node& node) {
  PomActivation a;
  a.activeByDefault = childText(node, "activeByDefault");
  // Here presence matters, unlike in childText: an empty condition element still sets the
  // optional, while a missing one leaves it unset.
  if (pugi::xml_node p = node.child("property"))
    a.property = PomActivation::Property{childText(p, "name"), childText(p, "value")};
  if (pugi::xml_node os = node.child("os"))
    a.os = PomActivation::Os{childText(os, "name"), childText(os, "family"), childText(os, "arch"),
                             childText(os, "version")};
  if (pugi::xml_node jdk = node.child("jdk")) a.jdk = text(jdk);
  a.file = static_cast<bool>(node.child("file"));
  return a;
}

}  // namespace

// The returned node points into `doc`, so the caller must keep `doc` alive while reading from it.
pugi::xml_node parseRoot(pugi::xml_document& doc, const std::string& textIn, const std::string& url,
                         const char* rootName, const char* what) {
  pugi::xml_parse_result parsed = doc.load_buffer(textIn.data(), textIn.size());
  if (!parsed) {
    size_t line = 1;
    for (ptrdiff_t i = 0; i < parsed.offset && i < static_cast<ptrdiff_t>(textIn.size()); ++i)
      if (textIn[static_cast<size_t>(i)] == '\n') ++line;
    throw ResolutionError("Malformed " + std::string(what) + " " + url + ": " + parsed.description() + " at line " +
                          std::to_string(line));
  }
  pugi::xml_node root = doc.document_element();
  // The comparison is exact, so case counts and a prefixed name such as "m:project" is refused.
  if (std::string(root.name()) != rootName)
    throw ResolutionError("Malformed " + std::string(what) + " " + url + ": no <" + rootName + "> element");
  return root;
}

Pom parsePom(const std::string& textIn, const std::string& url) {
  pugi::xml_document doc;
  pugi::xml_node project = parseRoot(doc, textIn, url, "project", "POM");
  Pom pom;
  pom.groupId = childText(project, "groupId");
  pom.artifactId = childText(project, "artifactId");
  pom.version = childText(project, "version");
  pom.packaging = childText(project, "packaging");
  if (pugi::xml_node parent = project.child("parent"))
    pom.parent = PomParent{childText(parent, "groupId"), childText(parent, "artifactId"), childText(parent, "version")};
  pom.properties = readProperties(project);
  pom.dependencies = readDependencies(project.child("dependencies"));
  // The chained lookups need no checks: if the outer element is missing, the inner lookup also
  // gives a null node and the list is empty.
  pom.dependencyManagement = readDependencies(project.child("dependencyManagement").child("dependencies"));
  for (pugi::xml_node p : project.child("profiles").children("profile")) {
    PomProfile profile;
    profile.id = childText(p, "id");
    // Stays unset without an <activation> element, which keeps that case apart from an activation
    // that has no conditions.
    if (pugi::xml_node activation = p.child("activation")) profile.activation = readActivation(activation);
    profile.properties = readProperties(p);
    profile.dependencies = readDependencies(p.child("dependencies"));
    profile.dependencyManagement = readDependencies(p.child("dependencyManagement").child("dependencies"));
    pom.profiles.push_back(std::move(profile));
  }
  if (pugi::xml_node r = project.child("distributionManagement").child("relocation"))
    pom.relocation = PomRelocation{childText(r, "groupId"), childText(r, "artifactId"), childText(r, "version")};
  return pom;
}

Metadata parseMetadata(const std::string& textIn, const std::string& url) {
  pugi::xml_document doc;
  pugi::xml_node root = parseRoot(doc, textIn, url, "metadata", "metadata");
  Metadata m;
  // Without a <versioning> element each field is left empty; that is not an error here.
  pugi::xml_node versioning = root.child("versioning");
  m.latest = childText(versioning, "latest");
  m.release = childText(versioning, "release");
  m.lastUpdated = childText(versioning, "lastUpdated");
  for (pugi::xml_node v : versioning.child("versions").children("version")) m.versions.push_back(text(v));
  pugi::xml_node snapshot = versioning.child("snapshot");
  m.snapshotTimestamp = childText(snapshot, "timestamp");
  m.snapshotBuildNumber = childText(snapshot, "buildNumber");
  for (pugi::xml_node s : versioning.child("snapshotVersions").children("snapshotVersion"))
    m.snapshotVersions.push_back({childText(s, "classifier"), childText(s, "extension"), childText(s, "value")});
  return m;
}

}  // namespace resolver::maven
