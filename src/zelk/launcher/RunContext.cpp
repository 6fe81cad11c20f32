#include "zelk/launcher/RunContext.hpp"

#include "zelk/api/Paths.hpp"

namespace zelk::launcher {

RunContext RunContext::of(std::shared_ptr<const Env> processEnv, const Path& workDir,
                          const internal::OutputDirectoryLayout::Resolved& layout) {
  return RunContext{std::move(processEnv), workDir, api::Paths::resolve(workDir, layout.outDir),
                    api::Paths::resolve(workDir, layout.regularOutDir)};
}

std::optional<std::string> RunContext::variable(const std::string& name) const {
  auto it = processEnv->find(name);
  if (it == processEnv->end()) return std::nullopt;
  return it->second;
}

}  // namespace zelk::launcher
