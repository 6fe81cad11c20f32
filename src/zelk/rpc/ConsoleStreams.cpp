/*
 * Collects the printed texts of both streams in one buffer that belongs to one stream at a time;
 * `heldFor_` is null exactly when nothing is held.
 */
#include "zelk/rpc/ConsoleStreams.hpp"

namespace zelk::rpc {

ConsoleStreams& ConsoleStreams::standard() {
  static ConsoleStreams streams(stdout, stderr);
  return streams;
}

void ConsoleStreams::flush() {
  if (!heldFor_) return;
  std::fwrite(held_.data(), 1, held_.size(), heldFor_);
  std::fflush(heldFor_);
  held_.clear();
  heldFor_ = nullptr;
}

void ConsoleStreams::accept(std::FILE* stream, const RpcConsole::Message& message) {
  if (const auto* printed = std::get_if<RpcConsole::Print>(&message)) {
    print(stream, printed->s ? std::string_view(*printed->s) : std::string_view("null"));
  } else {
    // The held text may belong to the other stream, or there may be none, so `stream` still needs
    // its own flush afterwards.
    flush();
    std::fflush(stream);
  }
}

void ConsoleStreams::print(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  if (heldFor_ != stream) {
    flush();
    heldFor_ = stream;
  }
  held_.append(text);
  if (held_.size() >= bound_) flush();
}

}  // namespace zelk::rpc
