#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace zelk::launcher {

// Installs the terminal native library from the launcher's embedded resources
// into the per-user cache (once per machine and library version) and loads it
// from there (once per process).
class JLineNativeLoader {
 public:
  using Getenv = std::function<std::optional<std::string>(const std::string&)>;

  // The cache paths for a library version on this host, from the system
  // properties and the process environment.
  explicit JLineNativeLoader(const std::string& version);
  // The same from explicit host facts. A cache variable that holds no
  // absolute path fails with an illegal-argument error.
  JLineNativeLoader(const std::string& version, const std::string& osName, const std::string& osArch,
                    const std::string& userHome, const Getenv& getenv);

  const std::filesystem::path& versionFolder() const { return versionFolder_; }
  const std::filesystem::path& libraryFile() const { return libraryFile_; }
  std::string resourceName() const;

  // Writes the resource to a temporary file beside the library file and moves
  // it into place, never replacing a file that another process put there.
  void loadSlow() const;

  // Installs if needed, loads, and marks the library loaded; at most once
  // per process. Failures propagate and leave it not loaded.
  static void doInitJLineNative();
  static bool initialized() { return initialized_.load(std::memory_order_acquire); }

  // The window size (columns, rows) of the terminal on `fd` through the
  // loaded library; none when it cannot tell or nothing is loaded.
  static std::optional<std::pair<int, int>> windowSize(int fd);

 private:
  std::filesystem::path versionFolder_;
  std::filesystem::path libraryFile_;
  static std::atomic<bool> initialized_;
};

}  // namespace zelk::launcher
