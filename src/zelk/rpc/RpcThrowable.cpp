#include "zelk/rpc/RpcThrowable.hpp"

namespace zelk::json {

using ExceptionInfo = api::daemon::Result::Failure::ExceptionInfo;

namespace {

struct FrameFields {
  std::string declaringClass;
  std::string methodName;
  std::vector<std::string> fileName;
  int32_t lineNumber = 0;
};
ZELK_JSON_FIELDS(FrameFields, ZELK_REQUIRED(declaringClass), ZELK_REQUIRED(methodName), ZELK_REQUIRED(fileName),
                 ZELK_REQUIRED(lineNumber))

struct InfoFields {
  std::string clsName;
  std::optional<std::string> msg;
  std::vector<lang::StackFrame> stack;
};
ZELK_JSON_FIELDS(InfoFields, ZELK_REQUIRED(clsName), ZELK_REQUIRED(msg), ZELK_REQUIRED(stack))

}  // namespace

void Codec<lang::StackFrame>::write(const lang::StackFrame& frame, Json& out) {
  FrameFields fields{frame.declaringClass, frame.methodName, {}, frame.lineNumber};
  if (frame.fileName) fields.fileName.push_back(*frame.fileName);
  writeTo(fields, out);
}

lang::StackFrame Codec<lang::StackFrame>::read(const Value& in, ReadContext& ctx) {
  FrameFields fields = readFrom<FrameFields>(in, ctx);
  lang::StackFrame frame{std::move(fields.declaringClass), std::move(fields.methodName), std::nullopt,
                         fields.lineNumber};
  if (!fields.fileName.empty()) frame.fileName = std::move(fields.fileName.front());
  return frame;
}

void Codec<ExceptionInfo>::write(const ExceptionInfo& info, Json& out) {
  writeTo(InfoFields{info.clsName, info.msg, info.stack}, out);
}

ExceptionInfo Codec<ExceptionInfo>::read(const Value& in, ReadContext& ctx) {
  InfoFields fields = readFrom<InfoFields>(in, ctx);
  return ExceptionInfo{std::move(fields.clsName), std::move(fields.msg), std::move(fields.stack)};
}

}  // namespace zelk::json

namespace zelk::rpc {

RpcThrowable RpcThrowable::fromThrowable(const lang::Throwable& failure) {
  return RpcThrowable{api::daemon::Result::Failure::fromException(failure).exception};
}

}  // namespace zelk::rpc
