// What the daemon sends: the lines of one connection, decoded by the
// launcher's RPC client as it waits for the answer to its command, and the
// report of a failure the daemon answers with.
#include <fcntl.h>

#include "FuzzInput.hpp"
#include "zelk/api/Logger.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/FailureReport.hpp"

namespace {

using namespace zelk::launcher::DaemonRpc;

// Answers every daemon request without touching the terminal or starting anything.
class QuietHandler final : public zelk::rpc::ZelkRpcChannel<ServerToClient> {
 public:
  SubprocessResult apply(const RunSubprocess&) override { return {3}; }
  StdinResult apply(const PollStdin&) override { return {{'a'}, true}; }
  TerminalDimsResult apply(const GetTerminalDims&) override { return {80, 24}; }
};

class DiscardingStream final : public zelk::rpc::PrintStream {
 public:
  void print(std::string_view) override {}
  bool hasFailed() const override { return false; }
  void close() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = zelk::fuzz::scratchFile("daemon-lines", zelk::fuzz::textOf(data, size));
  platform::Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  auto transport = std::make_unique<zelk::rpc::ZelkRpcWireTransport>(
      "DaemonRpcClient", zelk::rpc::LineReader::over(std::move(fd)), std::make_unique<DiscardingStream>());
  auto sink = [](const zelk::rpc::RpcConsole::Message&) {};
  auto client = Client::create(
      Initialize{}, std::move(transport), zelk::api::Logger::Actions::noOp(), sink, sink, [] {},
      std::make_shared<QuietHandler>());
  try {
    client->apply(RunCommand{});
  } catch (const zelk::lang::Throwable& failure) {
    // The launcher shows the rebuilt failure chain of the daemon as its report.
    zelk::launcher::FailureReport::render(failure);
  }
  return 0;
}
