/*
 * Chooses the output directory from the environment and, in BSP mode, also from the build header.
 * bspOutOverride decides whether BSP mode has a directory of its own, and outDir falls back to
 * regularOutDir when it has none. resolve returns both directories with an environment that
 * records a choice made by the header.
 */
#include "zelk/internal/OutputDirectoryLayout.hpp"

#include "zelk/internal/Util.hpp"

namespace zelk::internal {

namespace {

constexpr const char* kOutputDir = "ZELK_OUTPUT_DIR";
constexpr const char* kBspOutputDir = "ZELK_BSP_OUTPUT_DIR";
constexpr const char* kNoSeparateBspOutputDir = "ZELK_NO_SEPARATE_BSP_OUTPUT_DIR";
constexpr const char* kSeparateBspOutputDirKey = "zelk-separate-bsp-output-dir";
constexpr const char* kHeaderBspOutDir = ".bsp/out";

}  // namespace

std::string OutputDirectoryLayout::regularOutDir(const Env& env) {
  // Only an unset variable gives "out"; one set to an empty string is returned as it is.
  auto it = env.find(kOutputDir);
  return it == env.end() ? "out" : it->second;
}

bool OutputDirectoryLayout::separateBspOutputDirFromHeader(const std::filesystem::path& workDir) {
  return Util::readBooleanFromBuildHeader(workDir, kSeparateBspOutputDirKey, {"build.zelk.yaml", "build.zelk"});
}

std::optional<std::string> OutputDirectoryLayout::bspOutOverride(const std::filesystem::path& workDir, const Env& env) {
  // The order is the precedence: an explicit directory beats the opt-out, and the header is read
  // only when neither decides. The opt-out needs exactly "1"; with "true" the header is still
  // asked.
  if (auto it = env.find(kBspOutputDir); it != env.end()) return it->second;
  if (auto it = env.find(kNoSeparateBspOutputDir); it != env.end() && it->second == "1") return std::nullopt;
  if (separateBspOutputDirFromHeader(workDir)) return kHeaderBspOutDir;
  return std::nullopt;
}

std::string OutputDirectoryLayout::outDir(OutFolderMode outMode, const std::filesystem::path& workDir, const Env& env) {
  if (outMode == OutFolderMode::BSP)
    if (std::optional<std::string> bsp = bspOutOverride(workDir, env)) return *bsp;
  return regularOutDir(env);
}

namespace {

using Env = OutputDirectoryLayout::Env;
using constants::OutFolderMode;

// `env`, plus ZELK_BSP_OUTPUT_DIR in BSP mode when the separate directory
// comes from the header.
toolbox::Shared<Env> effectiveEnvForOutMode(OutFolderMode outMode, const std::filesystem::path& workDir,
                                            toolbox::Shared<Env> env) {
  if (outMode != OutFolderMode::BSP || env->contains(kBspOutputDir)) return env;
  std::optional<std::string> bsp = OutputDirectoryLayout::bspOutOverride(workDir, *env);
  if (!bsp) return env;
  // The change goes into a copy, leaving the caller's environment as it was.
  Env effective = *env;
  effective[kBspOutputDir] = *bsp;
  return effective;
}

}  // namespace

OutputDirectoryLayout::Resolved OutputDirectoryLayout::resolve(OutFolderMode outMode,
                                                               const std::filesystem::path& workDir,
                                                               toolbox::Shared<Env> env) {
  // Has to come first: once the header's choice is in this environment, outDir finds it there and
  // doesn't read the header again.
  toolbox::Shared<Env> effectiveEnv = effectiveEnvForOutMode(outMode, workDir, std::move(env));
  std::string active = outDir(outMode, workDir, *effectiveEnv);
  std::string regular = regularOutDir(*effectiveEnv);
  return {std::move(effectiveEnv), std::move(active), std::move(regular)};
}

std::string OutputDirectoryLayout::Resolved::toString() const {
  std::string env;
  // Entries A=1 and B=2 come out as "A -> 1, B -> 2".
  for (const auto& [k, v] : *effectiveEnv) env += (env.empty() ? "" : ", ") + k + " -> " + v;
  return "Resolved(Map(" + env + ")," + outDir + "," + regularOutDir + ")";
}

}  // namespace zelk::internal

size_t std::hash<zelk::internal::OutputDirectoryLayout::Resolved>::operator()(
    const zelk::internal::OutputDirectoryLayout::Resolved& r) const noexcept {
  std::hash<std::string> text;
  // Multiplying one side keeps swapped directories from hashing alike by construction.
  size_t h = text(r.outDir) * 31 + text(r.regularOutDir);
  // The shift keeps an entry whose key equals its value from cancelling to 0 under the XOR.
  // Entries are folded in iteration order, so that order affects the result.
  for (const auto& [k, v] : *r.effectiveEnv) h = h * 31 + (text(k) ^ (text(v) << 1));
  return h;
}
