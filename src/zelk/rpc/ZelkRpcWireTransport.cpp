#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc {

void ZelkRpcWireTransport::write(const std::string& line) {
  std::lock_guard lock(writeSynchronizer_);
  clientToServer_->printLine(line);
}

std::optional<std::string> ZelkRpcWireTransport::read() { return serverToClient_->readLine(); }

std::optional<std::string> ZelkRpcWireTransport::nextLine(const std::function<void(const std::string&)>& log) {
  for (;;) {
    std::optional<std::string> line = read();
    if (!line) {
      log("Transport wire broken.");
      return std::nullopt;
    }
    if (!line->empty()) return line;
  }
}

void ZelkRpcWireTransport::close() {
  serverToClient_->close();
  clientToServer_->close();
}

}  // namespace zelk::rpc
