/*
 * Turns the properties text embedded in the program into the launcher's build values: values()
 * hands load() to the toolbox's resource loader, and the getters in the class read their fields
 * through values().
 */
#include "zelk/constants/BuildInfo.hpp"

#include "base/toolbox/BuildInfoResource.hpp"

namespace zelk::constants {

namespace {
ZELK_FAILURE_TYPE(NullPointerException, lang::RuntimeException, "java.lang.NullPointerException");
}  // namespace

BuildInfo::Values BuildInfo::load(std::optional<std::string_view> resource) {
  // A missing resource reaches the reader as a missing input.
  if (!resource) throw NullPointerException("inStream parameter is null");
  toolbox::BuildInfoResource entries(*resource);
  // Designated initialisers must follow the order in which Values declares its fields.
  return {
      .coursierJvmIndexVersion = entries.get("coursierJvmIndexVersion"),
      .defaultJvmVersion = entries.get("defaultJvmVersion"),
      .zelkBinPlatform = entries.get("zelkBinPlatform"),
      .zelkDocUrl = entries.get("zelkDocUrl"),
      .zelkVersion = entries.get("zelkVersion"),
  };
}

const BuildInfo::Values& BuildInfo::values() {
  return toolbox::loadResourceOnce<Values>("zelk/constants/BuildInfo.buildinfo.properties", &load);
}

}  // namespace zelk::constants
