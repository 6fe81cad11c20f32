/*
 * Asks the system whether descriptors are terminals and how wide one is, answering 0 columns when
 * the size query fails.
 */
#include "platform/Terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool hasConsole() { return isTerminal(STDIN_FILENO) && isTerminal(STDOUT_FILENO); }

int terminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace platform
