#pragma once

#include <vector>

#include "json/Record.hpp"
#include "zelk/api/daemon/Result.hpp"

namespace zelk::json {

// A stack frame: "declaringClass", "methodName", "fileName" (an array holding
// the name, or empty) and "lineNumber", all required.
template <>
struct Codec<lang::StackFrame> {
  static void write(const lang::StackFrame& frame, Json& out);
  static lang::StackFrame read(const Value& in, ReadContext& ctx);
};

// An exception info: "clsName", "msg" (null when absent) and "stack", all
// always written and all required.
template <>
struct Codec<api::daemon::Result::Failure::ExceptionInfo> {
  static void write(const api::daemon::Result::Failure::ExceptionInfo& info, Json& out);
  static api::daemon::Result::Failure::ExceptionInfo read(const Value& in, ReadContext& ctx);
};

}  // namespace zelk::json

namespace zelk::rpc {

// The failure of one request as data: the failure and its causes, outermost first.
struct RpcThrowable {
  std::vector<api::daemon::Result::Failure::ExceptionInfo> exceptions;
  bool operator==(const RpcThrowable&) const = default;

  static RpcThrowable fromThrowable(const lang::Throwable& failure);
};
ZELK_JSON_FIELDS(RpcThrowable, ZELK_REQUIRED(exceptions))

}  // namespace zelk::rpc
