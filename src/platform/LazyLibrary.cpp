/*
 * Resolves a name in two steps, dlopen and then dlsym, with a failure of either thrown as an
 * UnsatisfiedLinkError.
 */
#include "platform/LazyLibrary.hpp"

#include <dlfcn.h>

#include "base/lang/Throwable.hpp"

namespace platform {

void* LazyLibrary::symbol(const char* name) {
  once_.run([this] {
    handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Kept in a member, so later calls can report the same reason.
    if (!handle_) error_ = ::dlerror();
  });
  if (!handle_) throw zelk::lang::UnsatisfiedLinkError("Cannot load " + soname_ + ": " + error_);
  void* address = ::dlsym(handle_, name);
  if (!address) throw zelk::lang::UnsatisfiedLinkError(std::string("No function ") + name + " in " + soname_);
  return address;
}

}  // namespace platform
