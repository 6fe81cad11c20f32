/*
 * Wraps dlopen and dlsym, turning their failures into UnsatisfiedLinkError with the loader's own
 * text.
 */
#include "platform/DynamicLibrary.hpp"

#include <dlfcn.h>

#include "base/lang/Throwable.hpp"

namespace platform {

namespace {
std::string lastError() {
  const char* text = ::dlerror();
  return text ? text : "unknown error";
}
}  // namespace

DynamicLibrary DynamicLibrary::load(const std::filesystem::path& file) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw zelk::lang::UnsatisfiedLinkError("Can't load library: " + file.string() + ": " + lastError());
  return DynamicLibrary(handle, file.string());
}

void* DynamicLibrary::symbol(const std::string& name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  // A null address counts as absent; the earlier dlerror call discarded any stale message.
  if (!address) throw zelk::lang::UnsatisfiedLinkError(name + " not found in " + file_ + ": " + lastError());
  return address;
}

}  // namespace platform
