/*
 * Reads a terminal's width with one ioctl, giving 0 if it fails.
 */
#include "platform/TerminalInfo.hpp"

#include <sys/ioctl.h>

namespace platform {

int terminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace platform
