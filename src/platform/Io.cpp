#include "platform/Io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/lang/Throwable.hpp"

namespace platform {

namespace {
[[noreturn]] void fail(const std::string& what) { throw zelk::lang::IOException(what + ": " + std::strerror(errno)); }

// What a poll that does not wait sees on `fd` for reading: its events, 0
// when nothing, -1 when the poll fails.
int readEvents(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, 0);
  while (ready < 0 && errno == EINTR);
  return ready < 0 ? -1 : p.revents;
}

// Waits until `fd` can take more (or is in error, which the next write tells).
void awaitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}
}  // namespace

size_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) fail("Read failed");
  }
}

bool inputReady(int fd) { return readEvents(fd) != 0; }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a descriptor that
    // is no socket takes a plain write.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      awaitWritable(fd);
      continue;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

SocketPair SocketPair::make() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fail("Cannot create a socket pair");
  return SocketPair{Descriptor(fds[0]), Descriptor(fds[1])};
}

Descriptor duplicate(int fd) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) fail("Cannot duplicate a descriptor");
  return Descriptor(copy);
}

void shutdownOutput(int fd) { ::shutdown(fd, SHUT_WR); }

Pending pendingInput(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("Cannot inspect descriptor " + std::to_string(fd));
  if (S_ISREG(st.st_mode)) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) fail("Cannot find the position in descriptor " + std::to_string(fd));
    size_t left = st.st_size > position ? static_cast<size_t>(st.st_size - position) : 0;
    return {left, left == 0};
  }
  // Readable first, then the count: the count can only grow until this
  // process reads, so readable with nothing to count means the writer has
  // gone. (Asked the other way round, a byte landing between the two calls
  // would look like the end.)
  int events = readEvents(fd);
  if (events > 0 && (events & POLLNVAL) != 0) errno = EBADF;
  if (events < 0 || (events & POLLNVAL) != 0) fail("Cannot poll descriptor " + std::to_string(fd));
  if (events == 0) return {0, false};
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) fail("Cannot count the bytes pending on descriptor " + std::to_string(fd));
  if (count > 0) return {static_cast<size_t>(count), false};
  return {0, true};
}

}  // namespace platform
