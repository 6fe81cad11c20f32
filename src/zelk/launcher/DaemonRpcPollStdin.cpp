// The standard-input poll. It reads straight from descriptor 0, at most what
// is pending, so it never blocks and holds back no bytes from a subprocess
// that reads standard input later.
#include <algorithm>

#include "platform/Io.hpp"
#include "platform/StandardStreams.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/launcher/DaemonRpc.hpp"

namespace zelk::launcher::DaemonRpc {

namespace {

constexpr size_t kMaxPollBytes = 4096;
constexpr int kStdin = 0;

StdinResult poll() {
  // What stands there in place of a closed descriptor 0 is not the user's input.
  if (platform::wasClosedAtStart(kStdin)) return StdinResult{{}, true};
  platform::Pending pending = platform::pendingInput(kStdin);
  if (pending.bytes < 1) return StdinResult{{}, pending.atEnd};
  size_t n = std::min(pending.bytes, kMaxPollBytes);
  std::vector<char> buffer(n);
  size_t read = platform::readSome(kStdin, buffer.data(), n);
  if (read == 0) return StdinResult{{}, true};
  return StdinResult{std::vector<int8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read)), false};
}

}  // namespace

StdinResult defaultPollStdin() {
  auto outcome = api::NonFatal::Try(poll);
  if (auto* result = std::get_if<StdinResult>(&outcome)) return std::move(*result);
  return StdinResult{{}, true};
}

}  // namespace zelk::launcher::DaemonRpc
