/*
 * Turns the embedded properties text into optional strings. The getters go through values, which
 * hands load to the resource loader as the parser.
 */
#include "zelk/util/BuildInfo.hpp"

#include "base/toolbox/BuildInfoResource.hpp"

namespace zelk::util {

BuildInfo::Values BuildInfo::load(std::optional<std::string_view> resource) {
  // Without this check the dereference below would read an empty optional, which is undefined.
  if (!resource) throw lang::RuntimeException("Could not load resource BuildInfo.buildinfo.properties");
  toolbox::BuildInfoResource entries(*resource);
  return {
      .zelkBinPlatform = entries.get("zelkBinPlatform"),
      .zelkVersion = entries.get("zelkVersion"),
      .toolchainVersion = entries.get("toolchainVersion"),
      .toolchainWorkerVersion = entries.get("toolchainWorkerVersion"),
      .toolchainWorker212Version = entries.get("toolchainWorker212Version"),
  };
}

const BuildInfo::Values& BuildInfo::values() {
  return toolbox::loadResourceOnce<Values>("zelk/util/BuildInfo.buildinfo.properties", &load);
}

}  // namespace zelk::util
