#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "zelk/launcher/TerminalDims.hpp"

namespace zelk::launcher {

// The decisions of the terminal size probe over its two sources: the native
// query, then `tput` (when it proved usable once), then 78 by 24.
class TerminalDimsProbe {
 public:
  using NativeSize = std::function<std::optional<std::pair<int, int>>()>;
  using TputQuery = std::function<int(const std::string& query, bool showErrors)>;

  TerminalDimsProbe(NativeSize nativeSize, TputQuery tput)
      : nativeSize_(std::move(nativeSize)), tput_(std::move(tput)) {}

  // Unknown without a console; exceptions give unknown, other errors pass.
  DaemonRpc::TerminalDimsResult dims(bool hasConsole);

  // `tput cols` and `tput lines` both work; found out on first use and kept.
  // An error that is no exception leaves it to be found out again.
  bool tputExists();

 private:
  DaemonRpc::TerminalDimsResult measure();
  std::optional<int> dimension(const std::string& query);

  NativeSize nativeSize_;
  TputQuery tput_;
  std::mutex tputLock_;
  std::optional<bool> tputExists_;
};

}  // namespace zelk::launcher
