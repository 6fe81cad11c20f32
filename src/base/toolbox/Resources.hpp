#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zelk::toolbox {

// A file embedded into the executable at build time, found by its
// package-relative name (for example "zelk/client/Versions.buildinfo.properties").
struct Resource {
  std::string_view name;
  std::string_view bytes;
};

class Resources {
 public:
  static const std::vector<Resource>& all();
  static std::optional<std::string_view> find(std::string_view name) {
    for (const Resource& r : all())
      if (r.name == name) return r.bytes;
    return std::nullopt;
  }
};

}  // namespace zelk::toolbox
