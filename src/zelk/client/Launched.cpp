/*
 * Closes and describes a finished launch; both methods accept an absent socket, which close()
 * skips and toString() prints as "None".
 */
#include "zelk/client/Launched.hpp"

namespace zelk::client {

void Launched::close() {
  if (socket) socket->close();
}

std::string Launched::toString() const {
  std::string socketText = socket ? "Some(" + socket->toString() + ")" : "None";
  return "Launched(" + socketText + "," + client::toString(server) + "," + std::to_string(port) + ")";
}

}  // namespace zelk::client
