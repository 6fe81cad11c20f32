// The small files of a daemon folder: a PID lock ("<pid>:<start time>"), and
// the decimal numbers of processId and socketPort.
#include "FuzzInput.hpp"
#include "zelk/client/lock/PidLock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = zelk::fuzz::textOf(data, size);
  zelk::fuzz::tolerateOwnFailures([&] {
    zelk::client::lock::PidLock lock(zelk::fuzz::scratchFile("pid-lock", text));
    if (auto info = lock.readLockInfo()) zelk::client::lock::PidLock::isHeldByLiveProcess(*info);
  });
  zelk::client::lock::parseDecimalInt64(text);
  return 0;
}
