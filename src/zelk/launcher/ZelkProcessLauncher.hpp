#pragma once

#include <optional>
#include <string>
#include <utility>

#include "zelk/launcher/DaemonRpc.hpp"

namespace zelk::launcher {

struct ZelkProcessLauncher {
  // --- The terminal size probe ---

  // The size of the launcher's terminal: the native query, else `tput`, else
  // 78 by 24; unknown without a console. Exceptions give unknown; other
  // errors (a native library that cannot be loaded) pass through.
  static DaemonRpc::TerminalDimsResult getTerminalDims();
  // (columns, rows) from the native terminal library, installed and loaded
  // on first use; none when it cannot tell.
  static std::optional<std::pair<int, int>> getNativeTerminalSize();
  // Runs `tput <query>` and parses its output; fails with "tput failed" on a
  // non-zero exit.
  static int getTerminalDim(const std::string& query, bool showErrors);
  // Whether `tput cols` and `tput lines` both work; found out once per process.
  static bool tputExists();
};

}  // namespace zelk::launcher
