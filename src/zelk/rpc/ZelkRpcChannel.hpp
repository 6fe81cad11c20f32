#pragma once

#include <variant>

namespace zelk::rpc {

// One way channel for sending RPC messages: a handler of requests. Every
// request type names its response type as `Response` (the format it is
// answered in); `apply` answers a request with a value of that type.
template <class Family>
class ZelkRpcChannel;

template <class Request>
class ZelkRpcChannelCase {
 public:
  virtual ~ZelkRpcChannelCase() = default;
  virtual typename Request::Response apply(const Request& request) = 0;
};

template <class... Requests>
class ZelkRpcChannel<std::variant<Requests...>> : public ZelkRpcChannelCase<Requests>... {
 public:
  using ZelkRpcChannelCase<Requests>::apply...;
};

}  // namespace zelk::rpc
