#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Descriptor.hpp"

// Reading and writing open descriptors, and what standard input has pending.
namespace platform {

// Reads what is there, up to `size` bytes, waiting for at least one unless at
// the end: 0 means the end of the input. Throws zelk::lang::IOException.
size_t readSome(int fd, char* buffer, size_t size);

// Whether a read would return at once: input is pending, or the descriptor
// is at its end or in error. Never waits.
bool inputReady(int fd);

// Writes all bytes; false when the descriptor refuses them (a broken
// connection), with nothing thrown. A descriptor that is non-blocking (its
// open file may be shared with a process that made it so) is waited on until
// it takes the rest: nothing is dropped because a reader is slow.
bool writeAll(int fd, std::string_view bytes);

// A connected pair of local stream sockets, both close-on-exec.
struct SocketPair {
  Descriptor first;
  Descriptor second;
  static SocketPair make();  // throws zelk::lang::IOException
};

// A second descriptor of the same open file, close-on-exec.
Descriptor duplicate(int fd);  // throws zelk::lang::IOException

// Ends the writing direction of a socket (the peer then reads the end).
void shutdownOutput(int fd);

// What a descriptor can deliver without blocking: the bytes pending (a
// terminal, pipe or socket) or left before the end (a regular file), and
// whether it is at the end of its input (an exhausted regular file, a pipe or
// socket whose writer has gone). Throws zelk::lang::IOException when the
// descriptor is closed or cannot say.
struct Pending {
  size_t bytes = 0;
  bool atEnd = false;
};
Pending pendingInput(int fd);

}  // namespace platform
