#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "base/json/Codec.hpp"
#include "zelk/api/Logger.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/api/daemon/Result.hpp"
#include "zelk/rpc/ConsoleLines.hpp"
#include "zelk/rpc/ZelkRpcChannel.hpp"
#include "zelk/rpc/ZelkRpcEnvelopes.hpp"
#include "zelk/rpc/ZelkRpcWireTransport.hpp"

namespace zelk::rpc {

// The launcher's side of one RPC connection. It opens with an initial message,
// then sends one request at a time and waits for its response, serving the
// peer's requests, console output and log lines meanwhile, all on the calling
// thread. `ClientToServer` and `ServerToClient` are the request families of
// the two directions (std::variant of requests, each naming its `Response`).
//
// The console sinks may hold output back: the client calls `flushConsole`
// whenever it is about to wait for the peer, before it serves a peer request
// (which may hand the terminal to a subprocess or read from it), and before
// `apply` returns or fails, so held output is never seen late.
template <class ClientToServer, class ServerToClient>
class ZelkRpcClient {
 public:
  using ConsoleSink = std::function<void(const RpcConsole::Message&)>;
  using ConsoleFlush = std::function<void()>;
  using Handler = ZelkRpcChannel<ServerToClient>;

  // Sends `initialize` as the first line (a plain value, no envelope) and
  // returns the client; reads nothing.
  template <class Initialize>
  static std::unique_ptr<ZelkRpcClient> create(const Initialize& initialize,
                                               std::unique_ptr<ZelkRpcWireTransport> wireTransport,
                                               api::Logger::Actions& log, ConsoleSink stdoutSink,
                                               ConsoleSink stderrSink, ConsoleFlush flushConsole,
                                               std::shared_ptr<Handler> serverMessageHandler) {
    wireTransport->writeSerialized(initialize);
    return std::unique_ptr<ZelkRpcClient>(new ZelkRpcClient(std::move(wireTransport), log, std::move(stdoutSink),
                                                            std::move(stderrSink), std::move(flushConsole),
                                                            std::move(serverMessageHandler)));
  }

  // Sends the request and returns the peer's answer. The end of the
  // connection, a failure answer (rethrown as the rebuilt chain) and
  // undecodable lines leave as failures.
  template <class Request>
  typename Request::Response apply(const Request& request) {
    using Out = ZelkRpcClientToServer<ClientToServer>;
    wireTransport_->writeSerialized(typename Out::Message{typename Out::Ask{ClientToServer{request}}});
    try {
      auto response = awaitForResponse<typename Request::Response>();
      flushConsole_();
      return response;
    } catch (...) {
      flushConsole_();
      throw;
    }
  }

  void close() { wireTransport_->close(); }

 private:
  using In = ZelkRpcServerToClient<json::Value>;

  ZelkRpcClient(std::unique_ptr<ZelkRpcWireTransport> wireTransport, api::Logger::Actions& log, ConsoleSink stdoutSink,
                ConsoleSink stderrSink, ConsoleFlush flushConsole, std::shared_ptr<Handler> handler)
      : wireTransport_(std::move(wireTransport)),
        log_(log),
        stdout_(std::move(stdoutSink)),
        stderr_(std::move(stderrSink)),
        flushConsole_(std::move(flushConsole)),
        currentServerMessageHandler_(std::move(handler)) {}

  template <class Response>
  Response awaitForResponse() {
    const std::function<void(const std::string&)> logDebug = [this](const std::string& text) {
      log_.debug("[RPC:" + wireTransport_->name() + "] " + text);
    };
    std::string& printedText = *std::get<RpcConsole::Print>(printed_).s;
    std::string_view line;
    ConsoleStream stream;
    for (;;) {
      if (!wireTransport_->nextLine(line, logDebug, flushConsole_))
        throw lang::IllegalStateException("Zelk daemon terminated unexpectedly. Connection " + wireTransport_->name());
      if (readCanonicalConsoleLine(line, stream, printedText)) {
        (stream == ConsoleStream::Stderr ? stderr_ : stdout_)(printed_);
        continue;
      }
      auto envelope = json::read<typename In::Message>(line);
      if (auto* ask = std::get_if<typename In::Ask>(&envelope)) {
        ServerToClient request = decodeData<ServerToClient>(ask->data, std::nullopt);
        flushConsole_();
        handleServerMessage(request);
      } else if (auto* response = std::get_if<typename In::Response>(&envelope)) {
        const auto& data = present(response->data, "Response");
        if (data.isRight()) return decodeData<Response>(data.rightValue(), 1);
        throw api::daemon::Result::SerializedException::from(data.leftValue().exceptions);
      } else if (auto* log = std::get_if<typename In::Log>(&envelope)) {
        handleServerLog(present(log->message, "Log"));
      } else if (auto* out = std::get_if<typename In::Stdout>(&envelope)) {
        stdout_(present(out->msg, "Stdout"));
      } else if (auto* err = std::get_if<typename In::Stderr>(&envelope)) {
        stderr_(present(err->msg, "Stderr"));
      }
    }
  }

  // Answers one peer request with exactly one Response line: the handler's
  // value, or its non-fatal failure as data. Fatal failures leave unanswered.
  void handleServerMessage(const ServerToClient& request) {
    std::visit(
        [this](const auto& member) {
          using Answer = typename std::remove_cvref_t<decltype(member)>::Response;
          using Out = ZelkRpcClientToServer<Answer>;
          auto outcome = api::NonFatal::Try([&] { return currentServerMessageHandler_->apply(member); });
          auto either =
              outcome.index() == 0
                  ? json::Either<RpcThrowable, Answer>::right(std::get<0>(std::move(outcome)))
                  : json::Either<RpcThrowable, Answer>::left(RpcThrowable::fromThrowable(*std::get<1>(outcome)));
          wireTransport_->writeSerialized(typename Out::Message{typename Out::Response{std::move(either)}});
        },
        request);
  }

  void handleServerLog(const RpcLogger::Message& message) {
    std::visit(
        [this](const auto& m) {
          using M = std::remove_cvref_t<decltype(m)>;
          const std::string text = m.s.value_or("null");
          if constexpr (std::is_same_v<M, RpcLogger::Info>) log_.info(text);
          if constexpr (std::is_same_v<M, RpcLogger::Debug>) log_.debug(text);
          if constexpr (std::is_same_v<M, RpcLogger::Warn>) log_.warn(text);
          if constexpr (std::is_same_v<M, RpcLogger::Error>) log_.error(text);
          if constexpr (std::is_same_v<M, RpcLogger::Ticker>) log_.ticker(text);
        },
        message);
  }

  // Decodes the undecoded "data" of an envelope (the value side of an
  // either-value at `position`); failures name the path within the line.
  template <class T>
  static T decodeData(const json::Value& in, std::optional<size_t> position) {
    json::ReadContext ctx;
    auto data = ctx.key("data");
    std::optional<json::ReadContext::Scope> side;
    if (position) side.emplace(ctx, json::ReadContext::Segment{false, {}, *position});
    try {
      return json::readFrom<T>(in, ctx);
    } catch (const json::AbortException&) {
      throw json::TraceException(ctx.failurePath, lang::Thrown::current());
    }
  }

  // A line whose payload was null matches no case.
  template <class T>
  static const T& present(const std::optional<T>& payload, const char* kind) {
    if (!payload) throw lang::IllegalStateException(std::string("No case for a ") + kind + " line without its payload");
    return *payload;
  }

  std::unique_ptr<ZelkRpcWireTransport> wireTransport_;
  api::Logger::Actions& log_;
  ConsoleSink stdout_;
  ConsoleSink stderr_;
  ConsoleFlush flushConsole_;
  const std::shared_ptr<Handler> currentServerMessageHandler_;
  // The text of each compact console line goes to its sink in this one
  // message, whose storage serves every line.
  RpcConsole::Message printed_{RpcConsole::Print{std::string()}};
};

}  // namespace zelk::rpc
