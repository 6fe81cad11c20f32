/*
 * Builds the exception list by converting the failure through the daemon result's Failure.
 */
#include "zelk/rpc/RpcThrowable.hpp"

namespace zelk::rpc {

RpcThrowable RpcThrowable::fromThrowable(const lang::Throwable& failure) {
  return RpcThrowable{api::daemon::Result::Failure::fromException(failure).exception};
}

}  // namespace zelk::rpc
