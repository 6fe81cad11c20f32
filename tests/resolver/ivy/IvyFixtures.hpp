#pragma once

#include <string>
#include <vector>

#include "resolver/Repository.hpp"
#include "resolver/maven/Fixtures.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::ivy::testing {

// The ivy.xml of "org:module:revision": the common configurations of a
// published library (compile, runtime, test, default, sources), its jar in
// compile, and `dependencies` (the inside of <dependencies>) unless `body`
// replaces everything after <info>.
inline std::string ivyXml(const std::string& coordinates, const std::string& dependencies,
                          const std::string& body = "") {
  std::vector<std::string> p = maven::testing::parts(coordinates);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ivy-module version=\"2.0\" xmlns:e=\"http://ant.apache.org/ivy/extra\">\n"
      "  <info organisation=\"" +
      p[0] + "\" module=\"" + p[1] + "\" revision=\"" + p[2] + "\" status=\"release\"/>\n";
  if (!body.empty()) return xml + body + "\n</ivy-module>\n";
  return xml +
         "  <configurations>\n"
         "    <conf name=\"compile\" visibility=\"public\"/>\n"
         "    <conf name=\"runtime\" visibility=\"public\" extends=\"compile\"/>\n"
         "    <conf name=\"test\" visibility=\"private\" extends=\"runtime\"/>\n"
         "    <conf name=\"default\" visibility=\"public\" extends=\"runtime\"/>\n"
         "    <conf name=\"sources\" visibility=\"public\"/>\n"
         "  </configurations>\n"
         "  <publications>\n"
         "    <artifact name=\"" +
         p[1] +
         "\" type=\"jar\" ext=\"jar\" conf=\"compile\"/>\n"
         "    <artifact name=\"" +
         p[1] +
         "\" type=\"src\" ext=\"jar\" conf=\"sources\" e:classifier=\"sources\"/>\n"
         "  </publications>\n"
         "  <dependencies>\n" +
         dependencies +
         "  </dependencies>\n"
         "</ivy-module>\n";
}

// <dependency> of "org:name:rev" with the mapping `conf` and more attributes or XML inside.
inline std::string ivyDep(const std::string& coordinates, const std::string& conf, const std::string& attributes = "",
                          const std::string& inner = "") {
  std::vector<std::string> p = maven::testing::parts(coordinates);
  std::string xml = "    <dependency org=\"" + p[0] + "\" name=\"" + p[1] + "\" rev=\"" + p[2] + "\" conf=\"" + conf +
                    "\" " + attributes;
  return xml + (inner.empty() ? "/>\n" : ">" + inner + "</dependency>\n");
}

// A folder laid out as the local Ivy repository (the default pattern).
class IvyRepo : public maven::testing::FixtureRepo {
 public:
  std::string pattern() const { return root() + "/" + kIvyDefaultPattern; }
  maven::RepositoryLayout layout() const { return {root(), IvyLayout{pattern(), pattern()}}; }

  // "org:module:rev": its ivy.xml and, unless `jar` is false, its jar.
  void module(const std::string& coordinates, const std::string& dependencies = "", bool jar = true) {
    descriptor(coordinates, ivyXml(coordinates, dependencies));
    std::vector<std::string> p = maven::testing::parts(coordinates);
    if (jar) file(p[0] + "/" + p[1] + "/" + p[2] + "/jars/" + p[1] + ".jar", "jar of " + coordinates);
  }
  void descriptor(const std::string& coordinates, const std::string& xml) {
    std::vector<std::string> p = maven::testing::parts(coordinates);
    file(p[0] + "/" + p[1] + "/" + p[2] + "/ivys/ivy.xml", xml);
  }
  // The path of a jar relative to the folder.
  static std::string jar(const std::string& coordinates, const std::string& classifier = "") {
    std::vector<std::string> p = maven::testing::parts(coordinates);
    return p[0] + "/" + p[1] + "/" + p[2] + "/jars/" + p[1] + (classifier.empty() ? "" : "-" + classifier) + ".jar";
  }
};

}  // namespace resolver::ivy::testing
