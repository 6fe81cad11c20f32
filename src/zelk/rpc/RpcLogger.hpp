#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/json/Fields.hpp"

// One text at a log level, as the peer's logger sends it.
namespace zelk::rpc::RpcLogger {

#define ZELK_RPC_LOG_LEVEL(Name)                  \
  struct Name {                                   \
    std::optional<std::string> s;                 \
    bool operator==(const Name&) const = default; \
  };                                              \
  ZELK_JSON_FIELDS(Name, ZELK_REQUIRED(s))        \
  ZELK_JSON_TAG(Name, #Name, nullptr)

ZELK_RPC_LOG_LEVEL(Info)
ZELK_RPC_LOG_LEVEL(Debug)
ZELK_RPC_LOG_LEVEL(Warn)
ZELK_RPC_LOG_LEVEL(Error)
ZELK_RPC_LOG_LEVEL(Ticker)  // progress of running tasks
#undef ZELK_RPC_LOG_LEVEL

using Message = std::variant<Info, Debug, Warn, Error, Ticker>;

}  // namespace zelk::rpc::RpcLogger
