#pragma once

#include <filesystem>
#include <string>

// Shared libraries loaded into the process for good (never unloaded).
namespace platform {

class DynamicLibrary {
 public:
  // Loads the library at an absolute path; a file that cannot be loaded fails
  // with zelk::lang::UnsatisfiedLinkError.
  static DynamicLibrary load(const std::filesystem::path& file);

  // The address of an exported function; UnsatisfiedLinkError when absent.
  void* symbol(const std::string& name) const;

 private:
  explicit DynamicLibrary(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}
  void* handle_;
  std::string file_;
};

}  // namespace platform
