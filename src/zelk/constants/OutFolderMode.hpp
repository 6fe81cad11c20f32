#pragma once

#include <array>
#include <string>

namespace zelk::constants {

// Where a run keeps its output: the regular output directory, or the one of
// the BSP server (which may be the same). The ordinal is the declaration order.
enum class OutFolderMode { REGULAR = 0, BSP = 1 };

struct OutFolderModes {
  static constexpr std::array<OutFolderMode, 2> values() { return {OutFolderMode::REGULAR, OutFolderMode::BSP}; }
  // "regular" or "bsp", as the engine's main classes take it.
  static std::string lowerName(OutFolderMode mode) { return mode == OutFolderMode::BSP ? "bsp" : "regular"; }
};

}  // namespace zelk::constants
