#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/toolbox/Shared.hpp"

#include "zelk/constants/OutFolderMode.hpp"

namespace zelk::internal {

// Which output directories a run uses and which environment the engine sees.
// Directories are texts exactly as configured; callers resolve a relative one
// against the workspace (the empty text is the workspace itself). Only the
// map passed in is read, never the process environment.
struct OutputDirectoryLayout {
  using Env = std::map<std::string, std::string>;
  using OutFolderMode = constants::OutFolderMode;

  struct Resolved {
    toolbox::Shared<Env> effectiveEnv;  // the environment given itself, when it needs no addition
    std::string outDir;
    std::string regularOutDir;

    bool operator==(const Resolved&) const = default;
    std::string toString() const;
  };

  // ZELK_OUTPUT_DIR when `env` holds it (the empty value included), else "out".
  static std::string regularOutDir(const Env& env);

  // Whether the header of the first existing of build.zelk.yaml, build.zelk
  // sets zelk-separate-bsp-output-dir to true.
  static bool separateBspOutputDirFromHeader(const std::filesystem::path& workDir);

  // The separate BSP output directory: ZELK_BSP_OUTPUT_DIR when `env` holds
  // it; else none when ZELK_NO_SEPARATE_BSP_OUTPUT_DIR is exactly "1"; else
  // ".bsp/out" when the header asks for it.
  static std::optional<std::string> bspOutOverride(const std::filesystem::path& workDir, const Env& env);

  // The active output directory of the mode.
  static std::string outDir(OutFolderMode outMode, const std::filesystem::path& workDir, const Env& env);

  // The three together; the directories come from the effective environment.
  static Resolved resolve(OutFolderMode outMode, const std::filesystem::path& workDir, toolbox::Shared<Env> env);
};

}  // namespace zelk::internal

template <>
struct std::hash<zelk::internal::OutputDirectoryLayout::Resolved> {
  size_t operator()(const zelk::internal::OutputDirectoryLayout::Resolved& r) const noexcept;
};
