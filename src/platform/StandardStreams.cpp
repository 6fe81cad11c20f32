#include "platform/StandardStreams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
unsigned closedAtStart = 0;  // bit n: descriptor n
}  // namespace

void reserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart |= 1u << fd;
    // The lowest free number is `fd` itself: those below it are open by now.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool wasClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && (closedAtStart & (1u << fd)) != 0; }

}  // namespace platform
