#pragma once

#include <string>

#include "resolver/ivy/model/Descriptor.hpp"

namespace resolver::ivy {

// Where an Ivy repository keeps its files: the pattern of artifacts, and that
// of ivy.xml files (the same pattern when the repository names none).
struct IvyLayout {
  std::string pattern, metadataPattern;
};

// An Ivy module as resolution found it: its descriptor, where its files are
// (`root` is the repository's folder, see patternRoot) and what its ivy.xml is.
struct IvyModule {
  Descriptor descriptor;
  std::string root;
  IvyLayout layout;
  std::string descriptorUrl;
};

}  // namespace resolver::ivy
