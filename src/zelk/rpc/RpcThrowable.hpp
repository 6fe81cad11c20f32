#pragma once

#include <vector>

#include "base/json/Record.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/api/daemon/Result.hpp"

namespace zelk::rpc {

// The failure of one request as data: the failure and its causes, outermost first.
struct RpcThrowable {
  std::vector<api::daemon::Result::Failure::ExceptionInfo> exceptions;
  bool operator==(const RpcThrowable&) const = default;

  static RpcThrowable fromThrowable(const lang::Throwable& failure);
};
ZELK_JSON_FIELDS(RpcThrowable, ZELK_REQUIRED(exceptions))

}  // namespace zelk::rpc
