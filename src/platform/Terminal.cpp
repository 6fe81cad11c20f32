#include "platform/Terminal.hpp"

#include <unistd.h>

namespace platform {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool hasConsole() { return isTerminal(0) && isTerminal(1); }

}  // namespace platform
