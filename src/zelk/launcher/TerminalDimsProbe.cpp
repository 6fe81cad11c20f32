/*
 * Picks a terminal size from the native query, then tput, then a fixed pair, and turns ordinary
 * exceptions into unknown values. dims guards the whole measurement while dimension guards a
 * single tput query, so one failing query leaves the other value intact.
 */
#include "zelk/launcher/TerminalDimsProbe.hpp"

#include "base/lang/Throwable.hpp"

namespace zelk::launcher {

namespace {

// Runs the block; an exception (not an error of the runtime) gives none.
template <class F>
auto unlessException(F&& block) -> std::optional<decltype(block())> {
  try {
    return block();
  } catch (const lang::Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Needs a handler ahead of std::exception, its base class, which would otherwise turn it into
    // none.
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

DaemonRpc::TerminalDimsResult TerminalDimsProbe::dims(bool hasConsole) {
  if (!hasConsole) return {};
  return unlessException([&] { return measure(); }).value_or(DaemonRpc::TerminalDimsResult{});
}

DaemonRpc::TerminalDimsResult TerminalDimsProbe::measure() {
  if (auto size = nativeSize_()) return {size->first, size->second};
  if (tputExists()) return {dimension("cols"), dimension("lines")};
  return {78, 24};
}

std::optional<int> TerminalDimsProbe::dimension(const std::string& query) {
  return unlessException([&] { return tput_(query, true); });
}

bool TerminalDimsProbe::tputExists() {
  // Held across both tput runs, so callers arriving meanwhile wait instead of starting their own.
  std::lock_guard lock(tputLock_);
  if (!tputExists_) {
    tputExists_ = unlessException([&] {
                    tput_("cols", false);
                    tput_("lines", false);
                    return true;
                  }).value_or(false);
  }
  return *tputExists_;
}

}  // namespace zelk::launcher
