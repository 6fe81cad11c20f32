#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/lang/DynamicValue.hpp"
#include "zelk/api/PathSerializer.hpp"
#include "zelk/api/PathTypes.hpp"

namespace zelk::api::internal {

// Lets the engine and the processes the launcher starts show paths relative to
// the workspace: alias links "zelk-workspace" and "zelk-home" next to a working
// folder, and the variables ZELK_WORKSPACE_ROOT and PATHKIT_PATH_RELATIVIZER_BASE
// that describe them. ZELK_OUTPUT_DIR and ZELK_BSP_OUTPUT_DIR are read from the
// process environment at every call (unset or empty counts as absent).
struct PathAliasing {
  using Path = std::filesystem::path;
  // Pairs of an absolute path and the relative path under which a process in
  // the working folder reaches the same place.
  using Mapping = std::vector<std::pair<Path, RelPath>>;

  static constexpr const char* workspaceLinkName = "zelk-workspace";
  static constexpr const char* homeLinkName = "zelk-home";

  // The user's home folder: system property user.home, read once.
  static const lang::DynamicValue<Path>& homeFolder0();
  static Path homeFolder() { return homeFolder0().value(); }

  static std::vector<Path> outputRoots(const Path& workspaceRoot);  // deepest first
  static Path regularOutputRoot(const Path& workspaceRoot);
  // Fails (an empty name) when base and target are the same path.
  static RelPath relativePath(const Path& base, const Path& target);
  static bool isWorkspaceRootCwd(const std::optional<Path>& cwd, const Path& workspaceRoot);
  static std::optional<std::vector<std::string>> outputRootSegments(const Path& cwd, const Path& workspaceRoot);
  static std::optional<RelPath> zelkRunSandboxAliasPrefix(const Path& cwd, const Path& workspaceRoot);
  static std::optional<RelPath> taskDestAliasPrefix(const Path& cwd, const Path& workspaceRoot);
  // Where the alias folder lies, relative to the working folder.
  static std::optional<RelPath> aliasPrefixForCwd(const Path& cwd, const Path& workspaceRoot);
  static Mapping aliasMappingForCwd(const Path& cwd, const Path& workspaceRoot);

  // "abs,rel" pairs joined by ";", no escaping.
  static std::string pathRelativizerBase(const Mapping& mapping);
  static std::string pathRelativizerBaseForCwd(const Path& cwd, const Path& workspaceRoot);
  static std::string workspaceRootPathRelativizerBase(const Path& workspaceRoot);

  static std::map<std::string, std::string> workspaceEnvVars(const Path& workspaceRoot);
  static std::map<std::string, std::string> workspaceEnvVarsForCwd(const Path& cwd, const Path& workspaceRoot);

  static Mapping defaultMapping(const Path& workspaceRoot);
  // Places both links in the alias folder of `cwd`, unless it has none or
  // something other than a real folder stands there. `workspaceRoot` is called
  // at most once, and only when `cwd` is given.
  static void ensureProcessCwdAliases(const std::optional<Path>& cwd, const std::function<Path()>& workspaceRoot);
  // Makes `link` a link whose text is the absolute `target`, replacing
  // whatever else stands there. An entry that appears meanwhile is no error.
  static void ensureSymlink(const Path& link, const Path& target);

  // Writes plain absolute paths.
  struct RawPathSerializer final : PathSerializer {
    Path deserialize(const std::string& text) const override;
    Path deserialize(const File& file) const override;
    Path deserialize(const Uri& uri) const override;
    Path deserialize(const Path& platformPath) const override;
    File serializeFile(const Path& path) const override;
    Path serializePath(const Path& path) const override;
    std::string serializeString(const Path& path) const override;

    static const RawPathSerializer& instance();
  };

  // Runs the block with RawPathSerializer in force on this thread.
  template <class F>
  static decltype(auto) withRawPathSerializer(F&& block) {
    return PathSerializer::inForce0().withValue(&RawPathSerializer::instance(), std::forward<F>(block));
  }
};

}  // namespace zelk::api::internal
