#include "zelk/launcher/DaemonRpc.hpp"

#include "zelk/launcher/ZelkProcessLauncher.hpp"
#include "zelk/rpc/ConsoleStreams.hpp"

namespace zelk::launcher::DaemonRpc {

namespace {

class ServerMessageHandler final : public rpc::ZelkRpcChannel<ServerToClient> {
 public:
  // The handler owns its copy of the callback, so it does not depend on the caller's object
  // staying alive.
  explicit ServerMessageHandler(RunSubprocessHandler runSubprocess) : runSubprocess_(std::move(runSubprocess)) {}

  // Only this request goes to the injected callback, so a caller can replace how subprocesses run
  // while the other two answers stay fixed.
  SubprocessResult apply(const RunSubprocess& request) override { return runSubprocess_(request); }
  StdinResult apply(const PollStdin&) override { return defaultPollStdin(); }
  TerminalDimsResult apply(const GetTerminalDims&) override { return ZelkProcessLauncher::getTerminalDims(); }

 private:
  RunSubprocessHandler runSubprocess_;
};

}  // namespace

std::shared_ptr<rpc::ZelkRpcChannel<ServerToClient>> serverMessageHandler(RunSubprocessHandler runSubprocess) {
  return std::make_shared<ServerMessageHandler>(std::move(runSubprocess));
}

std::unique_ptr<Client> createClient(const Initialize& initialize, std::unique_ptr<rpc::LineReader> serverToClient,
                                     std::unique_ptr<rpc::PrintStream> clientToServer, ConsoleSink stdoutSink,
                                     ConsoleSink stderrSink, RunSubprocessHandler runSubprocess,
                                     Client::ConsoleFlush flushConsole) {
  auto transport = std::make_unique<rpc::ZelkRpcWireTransport>("DaemonRpcClient", std::move(serverToClient),
                                                               std::move(clientToServer));
  return Client::create(initialize, std::move(transport), api::Logger::Actions::noOp(), std::move(stdoutSink),
                        std::move(stderrSink), std::move(flushConsole), serverMessageHandler(std::move(runSubprocess)));
}

void flushStandardConsole() { rpc::ConsoleStreams::standard().flush(); }

}  // namespace zelk::launcher::DaemonRpc
