#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc {

void ZelkRpcWireTransport::write(const std::string& line) {
  std::lock_guard lock(writeSynchronizer_);
  clientToServer_->printLine(line);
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
