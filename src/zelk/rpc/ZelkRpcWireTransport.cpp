/*
 * Carries text lines both ways, where `write` and `writeSerialized` meet in `writeLine`, which
 * holds the mutex until the line feed is out, while reads take no lock.
 */
#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc {

void ZelkRpcWireTransport::write(const std::string& line) {
  writeLine([&](json::CompactStream& out) { out.raw(line); });
}

void ZelkRpcWireTransport::writeLine(const std::function<void(json::CompactStream&)>& body) {
  std::lock_guard lock(writeSynchronizer_);
  // Set once a piece is handed to the stream. If `body` throws before that, nothing of the line
  // went out and the wire stays open for later lines.
  bool passed = false;
  json::CompactStream out([&](std::string_view piece) {
    passed = true;
    clientToServer_->print(piece);
  });
  try {
    body(out);
  } catch (...) {
    // A line cut short must not run into the next one.
    if (passed) clientToServer_->close();
    throw;
  }
  out.raw("\n");
  out.finish();
}

std::optional<std::string> ZelkRpcWireTransport::read() { return serverToClient_->readLine(); }

bool ZelkRpcWireTransport::nextLine(std::string_view& line, const std::function<void(const std::string&)>& log,
                                    const std::function<void()>& beforeWaiting) {
  for (;;) {
    if (!serverToClient_->readLine(line, beforeWaiting)) {
      log("Transport wire broken.");
      return false;
    }
    if (!line.empty()) return true;
  }
}

void ZelkRpcWireTransport::close() {
  serverToClient_->close();
  clientToServer_->close();
}

}  // namespace zelk::rpc
