#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zelk/internal/OutputDirectoryLayout.hpp"

namespace zelk::launcher {

// What one command of the launcher runs in, fixed when the main flow starts:
// the process environment as the entry read it, the working folder (the
// workspace) and the output folders of the layout, made absolute against it.
// The main flow builds it once and passes it down.
struct RunContext {
  using Env = std::map<std::string, std::string>;
  using Path = std::filesystem::path;

  std::shared_ptr<const Env> processEnv;
  Path workDir;
  Path outDir;         // the active output folder
  Path regularOutDir;  // the regular one (the daemon's and the caches')

  static RunContext of(std::shared_ptr<const Env> processEnv, const Path& workDir,
                       const internal::OutputDirectoryLayout::Resolved& layout);

  // The value of `name` in the process environment; none when it is not set.
  std::optional<std::string> variable(const std::string& name) const;
};

}  // namespace zelk::launcher
