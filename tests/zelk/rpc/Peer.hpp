#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/json/Errors.hpp"
#include "platform/Io.hpp"
#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc::testing {

// The far end of a real socket pair: the launcher's streams go over one side,
// the test speaks raw bytes on the other.
class Peer {
 public:
  Peer()
      : sockets_(platform::SocketPair::make()),
        peerReader_(LineReader::over(platform::duplicate(sockets_.second.get()))) {}

  std::unique_ptr<LineReader> launcherReader() { return LineReader::over(platform::duplicate(sockets_.first.get())); }
  std::unique_ptr<PrintStream> launcherWriter() { return PrintStream::over(platform::duplicate(sockets_.first.get())); }
  std::unique_ptr<ZelkRpcWireTransport> transport(const std::string& name = "DaemonRpcClient") {
    return std::make_unique<ZelkRpcWireTransport>(name, launcherReader(), launcherWriter());
  }

  // Raw bytes to the launcher.
  void send(const std::string& bytes) { platform::writeAll(sockets_.second.get(), bytes); }
  // Ends the peer's writing: the launcher reads the end of the stream.
  void hangUp() { platform::shutdownOutput(sockets_.second.get()); }
  // The next line the launcher wrote, or none at the end.
  std::optional<std::string> receive() { return peerReader_->readLine(); }
  // Closes the launcher's side as the owner of the socket would.
  void closeLauncherSide() { platform::shutdownOutput(sockets_.first.get()); }

 private:
  platform::SocketPair sockets_;
  std::unique_ptr<LineReader> peerReader_;
};

// "path | reason" of a decoding failure, or the text form of another failure.
template <class F>
std::string failureOf(F&& f) {
  try {
    f();
  } catch (const json::TraceException& e) {
    return e.message().value_or("") + " | " + e.cause()->message().value_or("");
  } catch (const lang::Throwable& e) {
    return e.toString();
  }
  return "no failure";
}

}  // namespace zelk::rpc::testing
