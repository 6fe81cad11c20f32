#pragma once

#include <memory>

#include "platform/System.hpp"
#include "zelk/internal/OutputDirectoryLayout.hpp"
#include "zelk/launcher/RunContext.hpp"

namespace zelk::launcher::testing {

// A regular run in `workDir` with `env` as its process environment.
inline RunContext testRun(const std::filesystem::path& workDir, RunContext::Env env) {
  auto layout = internal::OutputDirectoryLayout::resolve(constants::OutFolderMode::REGULAR, workDir, env);
  return RunContext::of(std::make_shared<const RunContext::Env>(std::move(env)), workDir, layout);
}

// The same with the test process's environment, overlaid with `extra`.
inline RunContext testRunWith(const std::filesystem::path& workDir, const RunContext::Env& extra = {}) {
  RunContext::Env env = platform::environment();
  for (const auto& [name, value] : extra) env[name] = value;
  return testRun(workDir, std::move(env));
}

}  // namespace zelk::launcher::testing
