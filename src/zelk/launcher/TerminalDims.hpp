#pragma once

#include <cstdint>
#include <optional>

namespace zelk::launcher::DaemonRpc {

// The terminal's size, as the daemon asks for it; its JSON form is part of
// the protocol (DaemonRpc.hpp).
struct TerminalDimsResult {
  std::optional<int32_t> width;   // columns; none when unknown
  std::optional<int32_t> height;  // rows; none when unknown
  bool operator==(const TerminalDimsResult&) const = default;
};

}  // namespace zelk::launcher::DaemonRpc
