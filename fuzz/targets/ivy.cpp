// An Ivy repository's texts: the first line of the input is a configuration
// mapping, a wanted-configurations list and a pattern at once; the rest is an
// ivy.xml, read and then asked for the dependencies of its configurations.
#include "FuzzInput.hpp"
#include "resolver/ivy/ConfMapping.hpp"
#include "resolver/ivy/IvyXml.hpp"
#include "resolver/ivy/Pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace resolver::ivy;
  const auto parts = zelk::fuzz::firstLineAndRest(zelk::fuzz::textOf(data, size));
  const std::string& line = parts.first;
  const std::set<std::string> active{"compile", "runtime", "default"};
  zelk::fuzz::tolerateOwnFailures([&] { mappedConfigurations(line, active, "org.fuzz:a:1"); });
  zelk::fuzz::tolerateOwnFailures([&] { parseWanted(line); });
  zelk::fuzz::tolerateOwnFailures([&] {
    substitute(line, {{"organisation", "org.x"}, {"module", "a"}, {"revision", "1.0"}, {"ext", "jar"}});
    patternRoot(line);
  });
  zelk::fuzz::tolerateOwnFailures([&] {
    Descriptor d = parseIvyXml(parts.second, "https://repo.test/org.x/a/1.0/ivy.xml");
    for (const IvyDependency& dependency : d.dependencies)
      mappedConfigurations(dependency.configurations.empty() ? d.defaultMapping : dependency.configurations, active,
                           "org.fuzz:a:1");
  });
  return 0;
}
