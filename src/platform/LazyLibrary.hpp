#pragma once

#include <atomic>
#include <string>

#include "base/lang/Once.hpp"

namespace platform {

// A system shared library loaded on its first use rather than at start-up.
// The download and unpacking libraries (and the dozens of libraries behind
// them) are needed only when something is missing from the caches, so a warm
// run never pays for loading them.
class LazyLibrary {
 public:
  explicit LazyLibrary(std::string soname) : soname_(std::move(soname)) {}

  // The address of an exported function, loading the library first; fails
  // with zelk::lang::UnsatisfiedLinkError when either cannot be found.
  void* symbol(const char* name);
  // The same, looked up once into `slot` (which starts out null).
  void* symbol(const char* name, std::atomic<void*>& slot) {
    void* address = slot.load(std::memory_order_acquire);
    if (!address) slot.store(address = symbol(name), std::memory_order_release);
    return address;
  }

 private:
  std::string soname_;
  zelk::lang::Once once_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform

// Defines `name` with the library's own signature, forwarding to the loaded
// library: `library` is a function returning the LazyLibrary. A failure to
// find it is raised by every call (never from a static's initialiser).
#define ZELK_LAZY_FORWARD(library, ret, name, params, args)                     \
  extern "C" ret name params {                                                  \
    static std::atomic<void*> slot{nullptr};                                    \
    return reinterpret_cast<ret(*) params>(library().symbol(#name, slot)) args; \
  }
