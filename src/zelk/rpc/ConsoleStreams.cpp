/*
 * Gathers printed texts in one buffer tagged with its target descriptor, and empties it on a
 * change of descriptor, at the bound or on a flush.
 */
#include "zelk/rpc/ConsoleStreams.hpp"

#include "platform/Io.hpp"

namespace zelk::rpc {

ConsoleStreams& ConsoleStreams::standard() {
  static ConsoleStreams streams(1, 2);
  return streams;
}

void ConsoleStreams::flush() {
  if (heldFor_ < 0) return;
  platform::writeAll(heldFor_, held_);
  held_.clear();
  heldFor_ = -1;
}

void ConsoleStreams::accept(int fd, const RpcConsole::Message& message) {
  if (const auto* printed = std::get_if<RpcConsole::Print>(&message)) {
    print(fd, printed->s ? std::string_view(*printed->s) : std::string_view("null"));
  } else {
    flush();
  }
}

void ConsoleStreams::print(int fd, std::string_view text) {
  // An empty text leaves the other stream's batch held.
  if (text.empty()) return;
  if (heldFor_ != fd) {
    flush();
    heldFor_ = fd;
  }
  held_.append(text);
  // Tested after appending, so a text is never split and the buffer may pass the bound.
  if (held_.size() >= bound_) flush();
}

}  // namespace zelk::rpc
