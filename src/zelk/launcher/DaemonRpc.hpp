#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/Record.hpp"
#include "zelk/api/LauncherSubprocess.hpp"
#include "zelk/launcher/ChildEnvironment.hpp"
#include "zelk/launcher/TerminalDims.hpp"
#include "zelk/rpc/LineStreams.hpp"
#include "zelk/rpc/ZelkRpcClient.hpp"

// The launcher-daemon protocol: the run parameters, the command and its
// result, the daemon's requests with their results, and the launcher's
// handlers of those requests.
namespace zelk::launcher::DaemonRpc {

// The run parameters: the first line of every connection, without envelope.
struct Initialize {
  bool interactive = false;
  int64_t clientPid = 0;
  std::string clientZelkVersion;
  std::string clientJavaVersion;  // the JVM home chosen for the daemon, or ""
  std::vector<std::string> clientJvmOpts;
  std::vector<std::string> args;
  ChildEnvironment env;
  std::map<std::string, std::string> userSpecifiedProperties;
  std::vector<std::string> zelkRepositories;
  bool operator==(const Initialize&) const = default;
};
ZELK_JSON_FIELDS(Initialize, ZELK_REQUIRED(interactive), ZELK_REQUIRED(clientPid), ZELK_REQUIRED(clientZelkVersion),
                 ZELK_REQUIRED(clientJavaVersion), ZELK_REQUIRED(clientJvmOpts), ZELK_REQUIRED(args),
                 ZELK_REQUIRED(env), ZELK_REQUIRED(userSpecifiedProperties), ZELK_REQUIRED(zelkRepositories))

struct RunCommandResult {
  int32_t exitCode = 0;
  std::string metadata;  // the engine's; the launcher does not read it
  bool operator==(const RunCommandResult&) const = default;
};
ZELK_JSON_FIELDS(RunCommandResult, ZELK_REQUIRED(exitCode), ZELK_DEFAULTED(metadata))

// Runs the command that Initialize describes.
struct RunCommand {
  using Response = RunCommandResult;
  bool operator==(const RunCommand&) const = default;
};
ZELK_JSON_FIELDS(RunCommand)
ZELK_JSON_TAG(RunCommand, "RunCommand", "zelk.launcher.DaemonRpc.ClientToServer.RunCommand")

using ClientToServer = std::variant<RunCommand>;

struct SubprocessResult {
  int32_t exitCode = 0;  // 1 as well when the subprocess could not be run
  bool operator==(const SubprocessResult&) const = default;
};
ZELK_JSON_FIELDS(SubprocessResult, ZELK_REQUIRED(exitCode))

struct StdinResult {
  std::vector<int8_t> bytes;  // 0 to 4096 of them
  bool eof = false;           // no more bytes will come
  bool operator==(const StdinResult&) const = default;
};
ZELK_JSON_FIELDS(StdinResult, ZELK_REQUIRED(bytes), ZELK_DEFAULTED(eof))

ZELK_JSON_FIELDS(TerminalDimsResult, ZELK_REQUIRED(width), ZELK_REQUIRED(height))

// Request to run a subprocess on the launcher with inherited I/O.
struct RunSubprocess {
  using Response = SubprocessResult;
  api::LauncherSubprocess::Config config;
  bool operator==(const RunSubprocess&) const = default;
};
ZELK_JSON_FIELDS(RunSubprocess, ZELK_REQUIRED(config))
ZELK_JSON_TAG(RunSubprocess, "RunSubprocess", "zelk.launcher.DaemonRpc.ServerToClient.RunSubprocess")

// Request to poll for available stdin data from the client terminal.
struct PollStdin {
  using Response = StdinResult;
  bool operator==(const PollStdin&) const = default;
};
ZELK_JSON_FIELDS(PollStdin)
ZELK_JSON_TAG(PollStdin, "PollStdin", "zelk.launcher.DaemonRpc.ServerToClient.PollStdin")

// Request to get current terminal dimensions from the client.
struct GetTerminalDims {
  using Response = TerminalDimsResult;
  bool operator==(const GetTerminalDims&) const = default;
};
ZELK_JSON_FIELDS(GetTerminalDims)
ZELK_JSON_TAG(GetTerminalDims, "GetTerminalDims", "zelk.launcher.DaemonRpc.ServerToClient.GetTerminalDims")

using ServerToClient = std::variant<RunSubprocess, PollStdin, GetTerminalDims>;

using Client = rpc::ZelkRpcClient<ClientToServer, ServerToClient>;
using ConsoleSink = Client::ConsoleSink;
using RunSubprocessHandler = std::function<SubprocessResult(const RunSubprocess&)>;

// Writes out what the launcher's standard console holds back.
void flushStandardConsole();

// The client of one daemon connection: a transport named "DaemonRpcClient"
// over the two streams, the dispatcher of daemon requests, and no logging.
// Writes `initialize` before it returns. `flushConsole` lets out what the
// sinks hold back; by default that of the launcher's standard console
// (rpc::ConsoleStreams::standard).
std::unique_ptr<Client> createClient(const Initialize& initialize, std::unique_ptr<rpc::LineReader> serverToClient,
                                     std::unique_ptr<rpc::PrintStream> clientToServer, ConsoleSink stdoutSink,
                                     ConsoleSink stderrSink, RunSubprocessHandler runSubprocess,
                                     Client::ConsoleFlush flushConsole = flushStandardConsole);

// Routes each daemon request to its handler.
std::shared_ptr<rpc::ZelkRpcChannel<ServerToClient>> serverMessageHandler(RunSubprocessHandler runSubprocess);

// What standard input holds now, at most 4096 bytes; never blocks. The end of
// the input, and a standard input that cannot be read, answer `eof` true.
StdinResult defaultPollStdin();

// Runs the requested subprocess in the launcher's own terminal and answers
// its exit code (1 when it could not be run).
RunSubprocessHandler defaultRunSubprocessWithStreams();

}  // namespace zelk::launcher::DaemonRpc
