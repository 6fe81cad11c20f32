#pragma once

namespace platform {

// Whether the descriptor is a terminal.
bool isTerminal(int fd);

// Whether an interactive console is attached: standard input and output are
// both terminals.
bool hasConsole();

// The width in columns of the terminal on `fd`, or 0 when it reports none.
int terminalColumns(int fd);

}  // namespace platform
