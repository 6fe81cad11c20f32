// Relaying the daemon's output: Stdout lines of Print texts read off a socket
// by the launcher's RPC client and written through its console callbacks to
// its standard output (here /dev/null), beside `cat` copying bytes from the
// same kind of socket to /dev/null. A thread writes pre-made bytes into the
// socket as fast as the reader takes them. Each reports the bytes it read off
// the socket per second; compare the times:
// - CatWireFromASocket copies the very bytes the relay reads (the JSON lines);
// - CatTextsFromASocket copies only the texts, what the relay writes out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/json/Codec.hpp"
#include "platform/Io.hpp"
#include "platform/Process.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/ZelkServerLauncher.hpp"

namespace {

using namespace zelk;
using launcher::DaemonRpc::Initialize;
using launcher::DaemonRpc::RunCommand;

constexpr size_t kLines = 200000;

std::string textLine(size_t i) {
  std::string line = "[" + std::to_string(i) + "] compiling 1 Scala source to out/app/compile.dest/classes ...";
  line.resize(100, '.');
  return line + "\n";
}

struct Payload {
  std::string texts;  // what reaches the output
  std::string wire;   // the same as the daemon sends it
  Payload() {
    using Out = rpc::ZelkRpcServerToClient<rpc::RpcConsole::Message>;
    for (size_t i = 0; i < kLines; ++i) {
      std::string text = textLine(i);
      texts += text;
      wire += json::write(Out::Message{Out::Stdout{rpc::RpcConsole::Message{rpc::RpcConsole::Print{text}}}}) + "\n";
    }
    wire += "{\"$type\":\"Stdout\",\"msg\":\"Flush\"}\n{\"$type\":\"Response\",\"data\":[1,{\"exitCode\":0}]}\n";
  }
};

const Payload& payload() {
  static const Payload p;
  return p;
}

// Feeds `bytes` into one end of a socket pair from a thread of its own.
std::thread feed(platform::Descriptor end, const std::string& bytes) {
  return std::thread([fd = std::move(end), &bytes]() mutable {
    platform::writeAll(fd.get(), bytes);
    platform::shutdownOutput(fd.get());
    // Drain what the launcher writes back until it closes its side.
    char sink[4096];
    while (platform::readSome(fd.get(), sink, sizeof sink) > 0) {
    }
  });
}

// Puts /dev/null in place of this process's standard output while it lives.
class StdoutToNull {
 public:
  StdoutToNull() : saved_(::dup(1)) {
    std::fflush(stdout);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~StdoutToNull() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

void RelayStdoutLines(benchmark::State& state) {
  const Payload& p = payload();
  StdoutToNull toNull;
  for (auto _ : state) {
    platform::SocketPair sockets = platform::SocketPair::make();
    std::thread daemon = feed(std::move(sockets.second), p.wire);
    auto client = launcher::DaemonRpc::createClient(
        Initialize{}, rpc::LineReader::over(platform::duplicate(sockets.first.get())),
        rpc::PrintStream::over(platform::duplicate(sockets.first.get())), &launcher::ZelkServerLauncher::stdoutConsole,
        &launcher::ZelkServerLauncher::stderrConsole,
        [](const launcher::DaemonRpc::RunSubprocess&) { return launcher::DaemonRpc::SubprocessResult{1}; });
    benchmark::DoNotOptimize(client->apply(RunCommand{}));
    client->close();
    sockets.first.reset();
    daemon.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.wire.size()));
}
BENCHMARK(RelayStdoutLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// `cat` from a socket to /dev/null; its start is not timed.
void catFromASocket(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::SocketPair sockets = platform::SocketPair::make();
    platform::ProcessSetup processSetup;
    processSetup.command = {"cat"};
    processSetup.input = platform::Redirect::descriptor(sockets.first.get());
    processSetup.output = platform::Redirect::null();
    platform::Process cat = platform::Process::start(processSetup);
    sockets.first.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // lets cat reach its first read
    state.ResumeTiming();
    std::thread daemon = feed(std::move(sockets.second), bytes);
    cat.waitFor();
    daemon.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void CatWireFromASocket(benchmark::State& state) { catFromASocket(state, payload().wire); }
BENCHMARK(CatWireFromASocket)->Unit(benchmark::kMillisecond)->UseRealTime();

void CatTextsFromASocket(benchmark::State& state) { catFromASocket(state, payload().texts); }
BENCHMARK(CatTextsFromASocket)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
