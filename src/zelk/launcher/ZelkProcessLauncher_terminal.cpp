#include <optional>
#include <utility>

#include "zelk/constants/Util.hpp"
#include "zelk/launcher/JLineNativeLoader.hpp"
#include "zelk/launcher/TerminalDimsProbe.hpp"
#include "zelk/launcher/Tput.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace {

// (columns, rows) from the native terminal library, installed and loaded
// on first use; none when it cannot tell.
std::optional<std::pair<int, int>> getNativeTerminalSize() {
  // Stands outside the `try`, so an exception from loading the library reaches the caller, unlike
  // one from the size calls below.
  if (!JLineNativeLoader::initialized()) JLineNativeLoader::doInitJLineNative();
  if (!constants::Util::hasConsole()) return std::nullopt;
  try {
    if (auto size = JLineNativeLoader::windowSize(1)) return size;
    return JLineNativeLoader::windowSize(0);
  } catch (...) {
    return std::nullopt;
  }
}

TerminalDimsProbe& probe() {
  static TerminalDimsProbe instance(&getNativeTerminalSize, &getTerminalDim);
  return instance;
}

}  // namespace

DaemonRpc::TerminalDimsResult ZelkProcessLauncher::getTerminalDims() {
  return probe().dims(constants::Util::hasConsole());
}

}  // namespace zelk::launcher
