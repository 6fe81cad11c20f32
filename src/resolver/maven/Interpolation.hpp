#pragma once

#include <map>
#include <string>
#include <vector>

namespace resolver::maven {

using PropertyMap = std::map<std::string, std::string>;

// Replaces ${name} in the texts of one POM. A name is looked up in each table
// in turn, then "env.NAME" in the environment; values are expanded in their
// turn. Unknown names stay as written; a name that refers back to itself is a
// ResolutionError naming `module`.
class Interpolation {
 public:
  Interpolation(std::vector<const PropertyMap*> tables, const PropertyMap* environment, std::string module)
      : tables_(std::move(tables)), environment_(environment), module_(std::move(module)) {}

  std::string operator()(const std::string& text) const;

 private:
  std::string expand(const std::string& text, std::vector<std::string>& active) const;
  const std::string* lookup(const std::string& name) const;

  std::vector<const PropertyMap*> tables_;
  const PropertyMap* environment_;
  std::string module_;
};

}  // namespace resolver::maven
