#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/json/Fields.hpp"

// A simple console over RPC: write a text, or flush.
namespace zelk::rpc::RpcConsole {

struct Print {
  std::optional<std::string> s;  // none when the peer sent null
  bool operator==(const Print&) const = default;
};
ZELK_JSON_FIELDS(Print, ZELK_REQUIRED(s))
ZELK_JSON_TAG(Print, "Print", nullptr)

struct Flush {
  bool operator==(const Flush&) const = default;
};
ZELK_JSON_SINGLETON(Flush, "Flush", nullptr)

using Message = std::variant<Print, Flush>;

}  // namespace zelk::rpc::RpcConsole
