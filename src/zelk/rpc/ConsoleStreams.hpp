#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zelk/rpc/RpcConsole.hpp"

namespace zelk::rpc {

// The launcher's standard output and error as the daemon's console. Printed
// texts are held back and written in batches, in the order they were printed:
// a text for one stream first writes out what the other one holds, so the
// interleaving of the two streams is kept. What is held goes out on `flush`
// (a Flush message is one), when it passes `bound` bytes, and whenever the
// RPC client is about to wait or to hand the terminal to something else.
// Texts are written whole (platform::writeAll), also to a non-blocking
// descriptor; a descriptor that refuses them (a reader that has gone) loses
// them and the run goes on. Used from one thread.
class ConsoleStreams {
 public:
  static constexpr size_t kDefaultBound = 64 * 1024;

  // Over the descriptors `out` and `err`, which stay the caller's.
  ConsoleStreams(int out, int err, size_t bound = kDefaultBound) : out_(out), err_(err), bound_(bound) {}
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

  // Over the process's descriptors 1 and 2.
  static ConsoleStreams& standard();

  // A Print writes its text unchanged ("null" for an absent one), a Flush
  // flushes.
  void toStdout(const RpcConsole::Message& message) { accept(out_, message); }
  void toStderr(const RpcConsole::Message& message) { accept(err_, message); }

  // Writes out what is held.
  void flush();

 private:
  void accept(int fd, const RpcConsole::Message& message);
  void print(int fd, std::string_view text);

  const int out_;
  const int err_;
  const size_t bound_;
  int heldFor_ = -1;  // the descriptor of what `held_` holds
  std::string held_;
};

}  // namespace zelk::rpc
