#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/lang/DynamicValue.hpp"

namespace zelk::api {

// The context of the process: its workspace root, and the switch that runs a
// block with the file layer's checks off.
struct BuildCtx {
  // The workspace root as a dynamic value. Its initial value, fixed on first
  // use: $ZELK_WORKSPACE_ROOT (any value, the empty one included) resolved
  // against the current directory, else the current directory.
  static const lang::DynamicValue<std::filesystem::path>& workspaceRoot0();
  static std::filesystem::path workspaceRoot() { return workspaceRoot0().value(); }

  // The initial value for a given variable value and current directory.
  static std::filesystem::path initialWorkspaceRoot(const std::optional<std::string>& variable,
                                                    const std::filesystem::path& currentDirectory);

  // Our file layer has no checker to switch off, so this just runs the block.
  template <class F>
  static decltype(auto) withFilesystemCheckerDisabled(F&& block) {
    return std::forward<F>(block)();
  }
};

}  // namespace zelk::api
