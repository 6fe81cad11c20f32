#pragma once

#include <mutex>
#include <string>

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

 private:
  std::string soname_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform

// Defines `name` with the library's own signature, forwarding to the loaded
// library: `library` is a function returning the LazyLibrary.
#define ZELK_LAZY_FORWARD(library, ret, name, params, args)                                    \
  extern "C" ret name params {                                                                 \
    static const auto real = reinterpret_cast<ret(*) params>(library().symbol(#name));         \
    return real args;                                                                          \
  }
