/*
 * Works out the set of configurations a wanted list stands for: names or their fallbacks are
 * chosen first, then everything they extend is added. Ivy and Maven modules share both steps and
 * differ in the table, which is built from the descriptor for one and fixed for the other.
 */
#include "resolver/ivy/Configurations.hpp"

#include <map>
#include <vector>

#include "resolver/ivy/ConfMapping.hpp"

namespace resolver::ivy {

namespace {

using Extends = std::map<std::string, std::vector<std::string>>;

// `names` with every configuration they extend, directly or not.
std::set<std::string> closure(std::vector<std::string> names, const Extends& extends) {
  std::set<std::string> out;
  while (!names.empty()) {
    std::string name = names.back();
    names.pop_back();
    // A name already in the set is not expanded again, so configurations that extend each other in
    // a circle still come to an end.
    if (!out.insert(name).second) continue;
    auto it = extends.find(name);
    if (it != extends.end()) names.insert(names.end(), it->second.begin(), it->second.end());
  }
  return out;
}

// The entries of `wanted` the module has: each name, else its fallback; "*"
// becomes `all`.
std::vector<std::string> chosen(const std::string& wanted, const Extends& known, const std::vector<std::string>& all) {
  std::vector<std::string> out;
  // Returns false only for an unknown name, which is what lets the fallback in. "*" counts as
  // taken even when `all` is empty.
  auto take = [&](const std::string& name) {
    if (name == "*")
      out.insert(out.end(), all.begin(), all.end());
    else if (known.count(name))
      out.push_back(name);
    else
      return false;
    return true;
  };
  for (const WantedConfiguration& w : parseWanted(wanted.empty() ? kClassPathConfigurations : wanted))
    if (!take(w.name) && !w.fallback.empty()) take(w.fallback);
  return out;
}

}  // namespace

std::set<std::string> activeConfigurations(const Descriptor& descriptor, const std::string& wanted) {
  Extends extends;
  std::vector<std::string> visible;
  for (const Configuration& c : descriptor.configurations) {
    extends[c.name] = c.extends;
    if (c.isPublic) visible.push_back(c.name);
  }
  return closure(chosen(wanted, extends, visible), extends);
}

std::set<std::string> mavenScopes(const std::string& wanted) {
  // An empty wanted list reads as "default(runtime)": default is known, so the result is default,
  // runtime and compile.
  static const Extends scopes{{"compile", {}},       {"runtime", {"compile"}}, {"default", {"runtime"}},
                              {"test", {"runtime"}}, {"provided", {}},         {"master", {}}};
  return closure(chosen(wanted, scopes, {"default"}), scopes);
}

}  // namespace resolver::ivy
