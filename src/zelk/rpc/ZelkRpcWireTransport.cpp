/*
 * Passes whole lines to and from the two streams. Only write takes the mutex, so printed lines
 * cannot mix, while reads and close run without it and concurrent readers get no ordering here.
 */
#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc {

void ZelkRpcWireTransport::write(const std::string& line) {
  std::lock_guard lock(writeSynchronizer_);
  clientToServer_->printLine(line);
}

std::optional<std::string> ZelkRpcWireTransport::read() { return serverToClient_->readLine(); }

bool ZelkRpcWireTransport::nextLine(std::string& line, const std::function<void(const std::string&)>& log) {
  for (;;) {
    if (!serverToClient_->readLine(line)) {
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
