#include "zelk/client/lock/Lock.hpp"

#include <fmt/format.h>
#include <cstdint>

namespace zelk::client::lock {

bool Lock::probe() {
  std::unique_ptr<TryLocked> attempt = tryLock();
  if (!attempt->isLocked()) return false;
  attempt->release();
  return true;
}

std::string identityHash(const void* object) {
  // Mixes the address into 31 bits, so the number reads like a hash rather
  // than a pointer.
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
  bits ^= bits >> 33;
  bits *= 0xff51afd7ed558ccdULL;
  bits ^= bits >> 33;
  return fmt::format("{:x}", bits & 0x7fffffffULL);
}

}  // namespace zelk::client::lock
