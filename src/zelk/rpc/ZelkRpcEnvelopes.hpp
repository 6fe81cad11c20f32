#pragma once

#include <optional>
#include <tuple>
#include <variant>

#include "base/json/Record.hpp"
#include "zelk/rpc/RpcConsole.hpp"
#include "zelk/rpc/RpcLogger.hpp"
#include "zelk/rpc/RpcThrowable.hpp"

// The envelopes of every line after the initial one. None carries a request
// identifier: a Response answers the one Ask its receiver has outstanding.
namespace zelk::rpc {

#define ZELK_RPC_ENVELOPE(Name, member)                                                 \
  friend auto zelkJsonFields(const Name*) {                                             \
    using Self = Name;                                                                  \
    return std::make_tuple(ZELK_REQUIRED(member));                                      \
  }                                                                                     \
  friend ::zelk::json::Tag zelkJsonTag(const Name*) { return {#Name, nullptr, false}; } \
  bool operator==(const Name&) const = default;

// Protocol messages that are sent from client to the server.
template <class Data>
struct ZelkRpcClientToServer {
  // The client asks the server to do something.
  struct Ask {
    Data data;
    ZELK_RPC_ENVELOPE(Ask, data)
  };
  // The answer to the server's Ask: a failure or the request's response.
  struct Response {
    json::Either<RpcThrowable, Data> data;
    ZELK_RPC_ENVELOPE(Response, data)
  };
  using Message = std::variant<Ask, Response>;
};

// Protocol messages that are sent from server to the client. A null payload
// reads as none, which no case of the client's accepts.
template <class Data>
struct ZelkRpcServerToClient {
  // The answer to the client's Ask.
  struct Response {
    std::optional<json::Either<RpcThrowable, Data>> data;
    ZELK_RPC_ENVELOPE(Response, data)
  };
  // The server asks the client to do something; answered by one Response.
  struct Ask {
    Data data;
    ZELK_RPC_ENVELOPE(Ask, data)
  };
  // A message to be logged in the client.
  struct Log {
    std::optional<RpcLogger::Message> message;
    ZELK_RPC_ENVELOPE(Log, message)
  };
  // A message for the client's standard output.
  struct Stdout {
    std::optional<RpcConsole::Message> msg;
    ZELK_RPC_ENVELOPE(Stdout, msg)
  };
  // A message for the client's standard error.
  struct Stderr {
    std::optional<RpcConsole::Message> msg;
    ZELK_RPC_ENVELOPE(Stderr, msg)
  };
  using Message = std::variant<Response, Ask, Log, Stdout, Stderr>;
};

#undef ZELK_RPC_ENVELOPE

}  // namespace zelk::rpc
