#pragma once

#include <string>

#include "base/lang/Throwable.hpp"

namespace zelk::api::daemon {

// The failure of the user's errors: it carries a message and nothing else, and
// the launcher prints only that message.
class ZelkException final : public lang::RuntimeException {
 public:
  explicit ZelkException(std::string message)
      : RuntimeException("zelk.api.daemon.ZelkException", std::move(message), {}) {}
};

}  // namespace zelk::api::daemon
