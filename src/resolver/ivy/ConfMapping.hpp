#pragma once

#include <set>
#include <string>
#include <vector>

namespace resolver::ivy {

// One configuration asked of a module: `name`, or when the module has no such
// configuration, `fallback` ("compile(*)": compile, else every public one).
// "*" stands for every public configuration.
struct WantedConfiguration {
  std::string name, fallback;
  bool operator==(const WantedConfiguration&) const = default;
};

// "compile(*),master(*)" as its entries.
std::vector<WantedConfiguration> parseWanted(const std::string& text);

// What a dependency with the mapping `mapping` ("compile->default(compile);
// test->*", "runtime", "*->@") asks of its module while the configurations
// `active` of the module declaring it are resolved: the wanted list, as text,
// each entry once in the order met; empty when the dependency is not part of
// them. A side without "->" maps each configuration to the one of the same
// name; "@" on the right stands for the configuration on the left. More
// than a few thousand entries is a ResolutionError naming `declaredIn`.
std::string mappedConfigurations(const std::string& mapping, const std::set<std::string>& active,
                                 const std::string& declaredIn);

// Whether the configurations listed (empty: all of them) meet `active`.
bool inConfigurations(const std::vector<std::string>& listed, const std::set<std::string>& active);

}  // namespace resolver::ivy
