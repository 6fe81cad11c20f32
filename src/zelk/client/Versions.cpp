/*
 * Turns the embedded build-info resource into version values, which the class's accessors reach
 * through values().
 */
#include "zelk/client/Versions.hpp"

#include "base/toolbox/BuildInfoResource.hpp"

namespace zelk::client {

Versions::Values Versions::load(std::optional<std::string_view> resource) {
  // An absent resource is thrown as an error, so it cannot pass for a resource without entries.
  if (!resource) throw lang::RuntimeException("Could not load resource Versions.buildinfo.properties");
  toolbox::BuildInfoResource entries(*resource);
  return {
      .coursierJvmIndexVersion = entries.get("coursierJvmIndexVersion"),
      .jlineNativeVersion = entries.get("jlineNativeVersion"),
  };
}

const Versions::Values& Versions::values() {
  return toolbox::loadResourceOnce<Values>("zelk/client/Versions.buildinfo.properties", &load);
}

}  // namespace zelk::client
