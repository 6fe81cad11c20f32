#pragma once

#include <string>

namespace zelk::launcher {

// Runs `tput <query>` and parses its output; fails with "tput failed" on a
// non-zero exit. The terminal size probe's second source.
int getTerminalDim(const std::string& query, bool showErrors);

}  // namespace zelk::launcher
