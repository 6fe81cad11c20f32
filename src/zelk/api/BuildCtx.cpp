#include "zelk/api/BuildCtx.hpp"

#include "platform/System.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::api {

std::filesystem::path BuildCtx::initialWorkspaceRoot(const std::optional<std::string>& variable,
                                                     const std::filesystem::path& currentDirectory) {
  if (!variable) return currentDirectory;
  return Paths::resolve(currentDirectory, *variable);
}

const lang::DynamicValue<std::filesystem::path>& BuildCtx::workspaceRoot0() {
  static const lang::DynamicValue<std::filesystem::path> root([] {
    return initialWorkspaceRoot(platform::environmentVariable("ZELK_WORKSPACE_ROOT"), platform::currentDirectory());
  });
  return root;
}

}  // namespace zelk::api
