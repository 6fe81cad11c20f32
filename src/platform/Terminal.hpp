#pragma once

namespace platform {

// Whether an interactive console is attached: standard input and output are
// both terminals.
bool hasConsole();

bool isTerminal(int fd);

}  // namespace platform
