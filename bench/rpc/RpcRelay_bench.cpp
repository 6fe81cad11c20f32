// Relaying the daemon's output: Stdout lines of Print texts read off a socket,
// decoded and written to an output file, beside `cat` copying the same texts
// from a socket. Both report the bytes of text moved per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>

#include "json/Codec.hpp"
#include "platform/Io.hpp"
#include "platform/Process.hpp"
#include "zelk/launcher/DaemonRpc.hpp"

namespace {

using namespace zelk;
using launcher::DaemonRpc::Initialize;
using launcher::DaemonRpc::RunCommand;

constexpr size_t kLines = 100000;

std::string textLine(size_t i) {
  std::string line = "[" + std::to_string(i) + "] compiling 1 Scala source to out/app/compile.dest/classes ...";
  line.resize(100, '.');
  return line + "\n";
}

struct Payload {
  std::string texts;  // what reaches the output
  std::string wire;   // the same as the daemon sends it
  Payload() {
    for (size_t i = 0; i < kLines; ++i) {
      std::string text = textLine(i);
      texts += text;
      wire += json::write(rpc::ZelkRpcServerToClient<rpc::RpcConsole::Message>::Message{
                  rpc::ZelkRpcServerToClient<rpc::RpcConsole::Message>::Stdout{rpc::RpcConsole::Message{rpc::RpcConsole::Print{text}}}}) +
              "\n";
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

void RelayStdoutLines(benchmark::State& state) {
  const Payload& p = payload();
  std::FILE* out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    platform::SocketPair sockets = platform::SocketPair::make();
    std::thread daemon = feed(std::move(sockets.second), p.wire);
    auto sink = [out](const rpc::RpcConsole::Message& m) {
      if (const auto* print = std::get_if<rpc::RpcConsole::Print>(&m))
        std::fwrite(print->s->data(), 1, print->s->size(), out);
      else
        std::fflush(out);
    };
    auto client = launcher::DaemonRpc::createClient(
        Initialize{}, rpc::LineReader::over(platform::duplicate(sockets.first.get())),
        rpc::PrintStream::over(platform::duplicate(sockets.first.get())), sink, sink,
        [](const launcher::DaemonRpc::RunSubprocess&) { return launcher::DaemonRpc::SubprocessResult{1}; });
    benchmark::DoNotOptimize(client->apply(RunCommand{}));
    client->close();
    sockets.first.reset();
    daemon.join();
  }
  std::fclose(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.texts.size()));
}
BENCHMARK(RelayStdoutLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void CatFromASocket(benchmark::State& state) {
  const Payload& p = payload();
  for (auto _ : state) {
    platform::SocketPair sockets = platform::SocketPair::make();
    platform::ProcessSpec spec;
    spec.command = {"cat"};
    spec.input = platform::Redirect::descriptor(sockets.first.get());
    spec.output = platform::Redirect::null();
    platform::Process cat = platform::Process::start(spec);
    sockets.first.reset();
    std::thread daemon = feed(std::move(sockets.second), p.texts);
    cat.waitFor();
    daemon.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.texts.size()));
}
BENCHMARK(CatFromASocket)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
