#include "zelk/api/daemon/Result.hpp"

#include <unordered_set>

namespace zelk::api::daemon {

using lang::StackTrace;
using lang::Throwable;

// Only `error` and the exception chain enter the text; `path`, `index`, `tickerPrefix` and `next`
// are left out.
std::string Result::Failure::failureText() const {
  std::string text = error + "\n";
  for (const ExceptionInfo& info : exception) {
    text += info.clsName + ": " + info.msg.value_or("null") + "\n";
    for (const lang::StackFrame& frame : info.stack) text += "  " + frame.toString() + "\n";
  }
  return text;
}

void Result::Failure::get() const { throw lang::RuntimeException(failureText()); }

bool Result::Failure::operator==(const Failure& o) const {
  // `next` is compared by content, not by pointer, so the comparison recurses along both chains
  // until one ends.
  bool nextEqual = (!next && !o.next) || (next && o.next && *next == *o.next);
  return error == o.error && path == o.path && index == o.index && exception == o.exception &&
         tickerPrefix == o.tickerPrefix && nextEqual;
}

Result::Failure Result::Failure::fromException(const Throwable& failure) { return fromException0(failure, {}, 0); }

namespace {

Result::Failure::ExceptionInfo toInfo(const Throwable& failure, const StackTrace& outerStack, int32_t offset) {
  if (const auto* serialized = dynamic_cast<const Result::SerializedException*>(&failure)) return serialized->info();
  Result::Failure::ExceptionInfo info;
  std::string text = failure.toString();
  if (auto colon = text.find(": "); colon != std::string::npos) {
    info.clsName = text.substr(0, colon);
    info.msg = text.substr(colon + 2);
  } else {
    info.clsName = failure.typeName();
    info.msg = failure.message();
  }
  info.stack = Result::Failure::cutOuterStack(outerStack, offset, failure.stackTrace());
  return info;
}

}  // namespace

Result::Failure Result::Failure::fromException0(const Throwable& failure, const StackTrace& outerStack,
                                                int32_t offset) {
  Failure result;
  // A chain that loops back stops at the first repeated failure.
  std::unordered_set<const Throwable*> seen;
  for (const Throwable* link = &failure; link && seen.insert(link).second; link = link->cause().get())
    result.exception.push_back(toInfo(*link, outerStack, offset));
  return result;
}

StackTrace Result::Failure::cutOuterStack(const StackTrace& outerStack, int32_t offset, const StackTrace& innerStack) {
  size_t pairs = std::min(outerStack.size(), innerStack.size());
  size_t n = 0;
  while (n < pairs && outerStack[outerStack.size() - 1 - n] == innerStack[innerStack.size() - 1 - n]) ++n;
  int64_t cut = n == outerStack.size() ? static_cast<int64_t>(n) + offset : static_cast<int64_t>(n);
  if (cut <= 0) return innerStack;
  if (cut >= static_cast<int64_t>(innerStack.size())) return {};
  return StackTrace(innerStack.begin(), innerStack.end() - cut);
}

Result::SerializedException::SerializedException(Failure::ExceptionInfo info, lang::Thrown cause)
    : Throwable("zelk.api.daemon.Result$SerializedException", info.msg, std::move(cause)), info_(std::move(info)) {
  setStackTrace(info_.stack);
}

Result::SerializedException Result::SerializedException::from(const std::vector<Failure::ExceptionInfo>& causeChain) {
  if (causeChain.empty()) throw lang::RuntimeException("causeChain must be non-empty");
  lang::Thrown cause;
  for (size_t i = causeChain.size() - 1; i > 0; --i)
    cause = lang::Thrown::make(SerializedException(causeChain[i], cause));
  return SerializedException(causeChain.front(), cause);
}

}  // namespace zelk::api::daemon
