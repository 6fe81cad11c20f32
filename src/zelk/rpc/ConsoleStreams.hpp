#pragma once

#include <cstddef>
#include <cstdio>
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
// Used from one thread.
class ConsoleStreams {
 public:
  static constexpr size_t kDefaultBound = 64 * 1024;

  ConsoleStreams(std::FILE* out, std::FILE* err, size_t bound = kDefaultBound) : out_(out), err_(err), bound_(bound) {}
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

  // Over the process's stdout and stderr.
  static ConsoleStreams& standard();

  // A Print writes its text unchanged ("null" for an absent one), a Flush
  // flushes.
  void toStdout(const RpcConsole::Message& message) { accept(out_, message); }
  void toStderr(const RpcConsole::Message& message) { accept(err_, message); }

  // Writes out what is held and flushes its stream.
  void flush();

 private:
  void accept(std::FILE* stream, const RpcConsole::Message& message);
  void print(std::FILE* stream, std::string_view text);

  std::FILE* const out_;
  std::FILE* const err_;
  const size_t bound_;
  std::FILE* heldFor_ = nullptr;  // the stream of what `held_` holds
  std::string held_;
};

}  // namespace zelk::rpc
