/*
 * Implements replacing an owned descriptor and creating a pipe with owned ends.
 */
#include "platform/Descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/lang/Throwable.hpp"

namespace platform {

void Descriptor::reset(int fd) {
  // Resetting to the descriptor already held must not close it.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Pipe Pipe::make() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw zelk::lang::IOException("Cannot create a pipe: " + std::string(std::strerror(errno)));
  return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

}  // namespace platform
