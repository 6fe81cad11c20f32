/*
 * Reads the text of an ivy.xml into a Descriptor in one pass over its sections. parseIvyXml walks
 * the document and hands each element to a small reader, and these share the attribute helpers, so
 * values arrive trimmed and with their defaults filled in. Configuration mappings are not
 * interpreted here: both ways of writing them end up as one mapping text. A missing section reads
 * as an empty one, because pugixml's null nodes have no children or attributes.
 */
#include "resolver/ivy/IvyXml.hpp"

#include <cstring>

#include "base/toolbox/Text.hpp"
#include "resolver/maven/ResolutionError.hpp"
#include "resolver/maven/XmlRoot.hpp"

namespace resolver::ivy {

using zelk::toolbox::trimXmlSpace;

namespace {

// The fallback is for an absent attribute only; one that is present but empty gives "".
std::string attribute(const pugi::xml_node& node, const char* name, const std::string& fallback = "") {
  pugi::xml_attribute a = node.attribute(name);
  return a ? std::string(trimXmlSpace(a.value())) : fallback;
}

// An attribute of the extra namespace, such as "e:classifier", whatever its prefix.
std::string extraAttribute(const pugi::xml_node& node, const char* name) {
  // Matches on the part after the colon, so a plain "classifier" without a prefix is not found.
  // The first match wins.
  for (pugi::xml_attribute a : node.attributes()) {
    const char* colon = std::strchr(a.name(), ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return std::string(trimXmlSpace(a.value()));
  }
  return "";
}

// The configurations of an element: its "conf" attribute and its <conf name=...> children.
std::vector<std::string> configurationsOf(const pugi::xml_node& node) {
  std::vector<std::string> out = splitList(attribute(node, "conf"));
  for (pugi::xml_node c : node.children("conf"))
    if (std::string name = attribute(c, "name"); !name.empty()) out.push_back(name);
  return out;
}

IvyArtifact readArtifact(const pugi::xml_node& node) {
  return {attribute(node, "name"), attribute(node, "type"), attribute(node, "ext"), extraAttribute(node, "classifier"),
          configurationsOf(node)};
}

IvyExclude readExclude(const pugi::xml_node& node) {
  IvyExclude e;
  e.organisation = attribute(node, "org", "*");
  e.module = attribute(node, "module", "*");
  // True when neither org nor module is given but some artifact attribute is. The "*" defaults
  // above would hide that difference, so the raw attributes are tested.
  e.onlyArtifacts =
      !node.attribute("module") && !node.attribute("org") &&
      (node.attribute("artifact") || node.attribute("name") || node.attribute("type") || node.attribute("ext"));
  e.configurations = configurationsOf(node);
  return e;
}

IvyDependency readDependency(const pugi::xml_node& node) {
  IvyDependency d;
  d.organisation = attribute(node, "org");
  d.name = attribute(node, "name");
  d.revision = attribute(node, "rev");
  d.configurations = attribute(node, "conf");
  // Mappings may also be written as <conf name="x" mapped="y"/> children.
  for (pugi::xml_node c : node.children("conf")) {
    // Builds the same text that the conf attribute would hold. A child named "compile" with mapped
    // "default", then one named "test" with <mapped> children "runtime" and "master", give
    // "compile->default;test->runtime,master". A child without any mapped value adds its bare
    // name.
    std::string mapped = attribute(c, "mapped");
    for (pugi::xml_node m : c.children("mapped")) mapped += (mapped.empty() ? "" : ",") + attribute(m, "name");
    d.configurations +=
        (d.configurations.empty() ? "" : ";") + attribute(c, "name") + (mapped.empty() ? "" : "->" + mapped);
  }
  // Anything but the exact text "false" leaves the dependency transitive.
  d.transitive = attribute(node, "transitive", "true") != "false";
  for (pugi::xml_node a : node.children("artifact")) d.artifacts.push_back(readArtifact(a));
  for (pugi::xml_node e : node.children("exclude")) d.excludes.push_back(readExclude(e));
  return d;
}

}  // namespace

std::vector<std::string> splitList(const std::string& text, char separator) {
  return zelk::toolbox::splitTrimmedDroppingEmpties(text, separator, trimXmlSpace);
}

Descriptor parseIvyXml(const std::string& text, const std::string& url) {
  pugi::xml_document doc;
  // The nodes used below are handles into doc, so doc has to live until the descriptor is filled.
  pugi::xml_node root = maven::parseRoot(doc, text, url, "ivy-module", "ivy.xml");
  pugi::xml_node info = root.child("info");
  if (!info) throw maven::ResolutionError("Malformed ivy.xml " + url + ": no <info> element");
  Descriptor d;
  // The British spelling wins when both are present.
  d.organisation = attribute(info, "organisation", attribute(info, "organization"));
  d.module = attribute(info, "module");
  d.revision = attribute(info, "revision");

  pugi::xml_node configurations = root.child("configurations");
  for (pugi::xml_node c : configurations.children("conf"))
    d.configurations.push_back(
        {attribute(c, "name"), splitList(attribute(c, "extends")), attribute(c, "visibility", "public") != "private"});
  // Keeps the list non-empty, so a module that declares no configurations still has a public one
  // to ask for.
  if (d.configurations.empty()) d.configurations.push_back({"default", {}, true});

  if (pugi::xml_node publications = root.child("publications")) {
    // Set by the element itself, even an empty one: a module with an empty <publications>
    // publishes nothing, while one without the element is given its jar by filesOf.
    d.declaresPublications = true;
    std::vector<std::string> byDefault = splitList(attribute(publications, "defaultconf"));
    for (pugi::xml_node a : publications.children("artifact")) {
      IvyArtifact artifact = readArtifact(a);
      // The section's defaultconf serves only artifacts that name no configuration; if it is empty
      // too, the artifact belongs to every configuration.
      if (artifact.configurations.empty()) artifact.configurations = byDefault;
      d.publications.push_back(std::move(artifact));
    }
  }

  pugi::xml_node dependencies = root.child("dependencies");
  // The first one present wins: defaultconf on <dependencies>, then defaultconfmapping on
  // <configurations>, then "*->*".
  d.defaultMapping = attribute(dependencies, "defaultconf", attribute(configurations, "defaultconfmapping", "*->*"));
  for (pugi::xml_node dep : dependencies.children("dependency")) {
    d.dependencies.push_back(readDependency(dep));
    // An absent name and a blank one both arrive here as "", so one test covers both.
    if (d.dependencies.back().name.empty())
      throw maven::ResolutionError("Malformed ivy.xml " + url + ": a dependency without a name");
  }
  for (pugi::xml_node e : dependencies.children("exclude")) d.excludes.push_back(readExclude(e));
  return d;
}

}  // namespace resolver::ivy
