#pragma once

namespace platform {

// Whether the process runs attached to an interactive terminal: standard input
// and standard output both a terminal.
bool hasInteractiveConsole();

}  // namespace platform
