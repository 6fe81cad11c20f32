#include "zelk/api/internal/PathAliasing.hpp"

#include <algorithm>
#include <system_error>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"
#include "platform/System.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/BuildCtx.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::api::internal {

namespace fs = std::filesystem;
using Path = PathAliasing::Path;

namespace {

std::optional<std::string> variable(const char* name) {
  std::optional<std::string> value = platform::environmentVariable(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The sort is stable, so paths of equal depth keep the order in which they were added. Callers
// name T explicitly, because it cannot be deduced from a lambda.
template <class T>
void sortDeepestFirst(std::vector<T>& items, const std::function<Path(const T&)>& pathOf) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const T& a, const T& b) { return Paths::depth(pathOf(a)) > Paths::depth(pathOf(b)); });
}

// The relative path "..": no names, one step up.
const RelPath up{{}, 1};

using Mapping = PathAliasing::Mapping;

Path homeFolder() { return PathAliasing::homeFolder0().value(); }

std::vector<std::string> absoluteNames(const Path& path) { return Paths::names(PathRef::toAbsNioPath(path)); }

RelPath relativePath(const std::vector<std::string>& from, const std::vector<std::string>& to) {
  size_t shared = 0;
  while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;
  RelPath result;
  result.ups = static_cast<int32_t>(from.size() - shared);
  for (size_t i = shared; i < to.size(); ++i) result = result / to[i];
  return result;
}

// The regular output root seen from the workspace root. Only ZELK_OUTPUT_DIR
// can make the two the same folder, so the failure names it.
RelPath relativeOutputRoot(const Path& workspaceRoot) {
  Path outputRoot = PathAliasing::regularOutputRoot(workspaceRoot);
  std::vector<std::string> from = absoluteNames(workspaceRoot), to = absoluteNames(outputRoot);
  if (from == to)
    throw lang::IllegalArgumentException("ZELK_OUTPUT_DIR=\"" + variable("ZELK_OUTPUT_DIR").value_or("") +
                                         "\" names the workspace itself, which cannot be the output directory");
  return relativePath(from, to);
}

bool isWorkspaceRootCwd(const std::optional<Path>& cwd, const Path& workspaceRoot) {
  return cwd && PathRef::toAbsNioPath(*cwd) == PathRef::toAbsNioPath(workspaceRoot);
}

std::optional<std::vector<std::string>> outputRootSegments(const Path& cwd, const Path& workspaceRoot) {
  for (const Path& root : PathAliasing::outputRoots(workspaceRoot)) {
    if (!Paths::startsWith(cwd, root)) continue;
    std::vector<std::string> names = Paths::names(cwd);
    return std::vector<std::string>(names.begin() + static_cast<ptrdiff_t>(Paths::depth(root)), names.end());
  }
  return std::nullopt;
}

std::optional<RelPath> zelkRunSandboxAliasPrefix(const Path& cwd, const Path& workspaceRoot) {
  auto names = outputRootSegments(cwd, workspaceRoot);
  if (!names) return std::nullopt;
  bool daemon = *names == std::vector<std::string>{"zelk-daemon", "sandbox"};
  bool noDaemon = names->size() == 3 && names->front() == "zelk-no-daemon" && names->back() == "sandbox";
  if (daemon || noDaemon) return up;
  return std::nullopt;
}

std::optional<RelPath> taskDestAliasPrefix(const Path& cwd, const Path& workspaceRoot) {
  auto names = outputRootSegments(cwd, workspaceRoot);
  if (!names) return std::nullopt;
  bool inDest = std::any_of(names->begin(), names->end(), [](const std::string& n) { return n.ends_with(".dest"); });
  if (inDest) return up;
  return std::nullopt;
}

Mapping aliasMappingForCwd(const Path& cwd, const Path& workspaceRoot) {
  std::vector<Path> candidates{cwd};
  Path anchored = PathRef::toResolvedOsPathAnchored(cwd, workspaceRoot);
  if (anchored != cwd) candidates.push_back(anchored);

  std::vector<std::optional<RelPath>> prefixes;
  for (const Path& candidate : candidates)
    prefixes.push_back(PathAliasing::aliasPrefixForCwd(candidate, workspaceRoot));
  auto first = std::find_if(prefixes.begin(), prefixes.end(), [](const auto& p) { return p.has_value(); });
  if (first == prefixes.end()) return {};
  const RelPath prefix = **first;

  Mapping mapping;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (prefixes[i] != prefix) continue;
    Path aliasFolder = prefix.appendTo(candidates[i]);
    mapping.emplace_back(aliasFolder / PathAliasing::workspaceLinkName, prefix / PathAliasing::workspaceLinkName);
    mapping.emplace_back(aliasFolder / PathAliasing::homeLinkName, prefix / PathAliasing::homeLinkName);
  }
  mapping.emplace_back(workspaceRoot, prefix / PathAliasing::workspaceLinkName);
  mapping.emplace_back(homeFolder(), prefix / PathAliasing::homeLinkName);

  Mapping unique;
  for (auto& pair : mapping)
    if (std::find(unique.begin(), unique.end(), pair) == unique.end()) unique.push_back(std::move(pair));
  sortDeepestFirst<Mapping::value_type>(unique, [](const Mapping::value_type& p) { return p.first; });
  return unique;
}

// "abs,rel" pairs joined by ";", no escaping.
std::string pathRelativizerBase(const Mapping& mapping) {
  std::string text;
  for (const auto& [absolute, relative] : mapping)
    text += (text.empty() ? "" : ";") + PathRef::toAbsString(absolute) + "," + relative.toString();
  return text;
}

Mapping defaultMapping(const Path& workspaceRoot) {
  return {{workspaceRoot, up / PathAliasing::workspaceLinkName}, {homeFolder(), up / PathAliasing::homeLinkName}};
}

}  // namespace

const lang::DynamicValue<Path>& PathAliasing::homeFolder0() {
  static const lang::DynamicValue<Path> home([] { return Path(platform::SystemProperties::get("user.home", "/")); });
  return home;
}

std::vector<Path> PathAliasing::outputRoots(const Path& workspaceRoot) {
  std::vector<std::string> texts;
  // Duplicates are dropped by their text, before resolving. With neither variable set, the
  // workspace /w gives /w/.bsp/out and then /w/out.
  for (const auto& text : {variable("ZELK_BSP_OUTPUT_DIR"), variable("ZELK_OUTPUT_DIR"),
                           std::optional<std::string>(".bsp/out"), std::optional<std::string>("out")})
    if (text && std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(*text);
  std::vector<Path> roots;
  for (const std::string& text : texts) roots.push_back(Paths::resolve(workspaceRoot, text));
  sortDeepestFirst<Path>(roots, [](const Path& p) { return p; });
  return roots;
}

Path PathAliasing::regularOutputRoot(const Path& workspaceRoot) {
  return Paths::resolve(workspaceRoot, variable("ZELK_OUTPUT_DIR").value_or("out"));
}

std::optional<RelPath> PathAliasing::aliasPrefixForCwd(const Path& cwd, const Path& workspaceRoot) {
  if (isWorkspaceRootCwd(cwd, workspaceRoot)) return relativeOutputRoot(workspaceRoot);
  if (auto sandbox = zelkRunSandboxAliasPrefix(cwd, workspaceRoot)) return sandbox;
  return taskDestAliasPrefix(cwd, workspaceRoot);
}

std::string PathAliasing::pathRelativizerBaseForCwd(const Path& cwd, const Path& workspaceRoot) {
  return pathRelativizerBase(aliasMappingForCwd(cwd, workspaceRoot));
}

std::string PathAliasing::workspaceRootPathRelativizerBase(const Path& workspaceRoot) {
  RelPath toOut = relativeOutputRoot(workspaceRoot);
  return pathRelativizerBase({{workspaceRoot, toOut / workspaceLinkName}, {homeFolder(), toOut / homeLinkName}});
}

std::map<std::string, std::string> PathAliasing::workspaceEnvVars(const Path& workspaceRoot) {
  return {{"ZELK_WORKSPACE_ROOT", PathRef::toAbsString(workspaceRoot)},
          {"PATHKIT_PATH_RELATIVIZER_BASE", workspaceRootPathRelativizerBase(workspaceRoot)}};
}

std::map<std::string, std::string> PathAliasing::workspaceEnvVarsForCwd(const Path& cwd, const Path& workspaceRoot) {
  std::map<std::string, std::string> vars = workspaceEnvVars(workspaceRoot);
  // Replaces the value meant for the workspace root. It becomes empty when `cwd` has no alias
  // folder.
  vars["PATHKIT_PATH_RELATIVIZER_BASE"] = pathRelativizerBaseForCwd(cwd, workspaceRoot);
  return vars;
}

void PathAliasing::ensureProcessCwdAliases(const std::optional<Path>& cwd, const std::function<Path()>& workspaceRoot) {
  if (!cwd) return;
  Path root = workspaceRoot();
  std::optional<RelPath> prefix = aliasPrefixForCwd(*cwd, root);
  if (!prefix) return;
  Path aliasFolder = prefix->appendTo(*cwd);

  std::error_code error;
  fs::file_status status = fs::symlink_status(aliasFolder, error);
  if (!error && status.type() != fs::file_type::not_found && status.type() != fs::file_type::directory) return;

  BuildCtx::withFilesystemCheckerDisabled([&] {
    std::error_code made;
    fs::create_directories(aliasFolder, made);
    if (made) lang::throwFileError(aliasFolder, made);
    for (const auto& [target, relative] : defaultMapping(root))
      ensureSymlink(aliasFolder / relative.segments.back(), target);
  });
}

namespace {

// Each step reports its error instead of raising it, so that an entry that
// appeared meanwhile can end the refresh quietly.
std::error_code replaceWithLink(const Path& link, const Path& target) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(link, error);
  // A missing entry is the normal first run, so its error is cleared and the link is simply
  // created.
  if (error && error != std::errc::no_such_file_or_directory) return error;
  error.clear();
  if (fs::is_symlink(status)) {
    Path text = fs::read_symlink(link, error);
    if (error) return error;
    // Compares the text of the link, not the place it leads to. A link that is already right stays
    // untouched, so other processes never see it disappear.
    if (text.string() == target.string()) return {};
    // An entry that vanished before the removal is as good as removed.
    if (!fs::remove(link, error) && error && error != std::errc::no_such_file_or_directory) return error;
    error.clear();
  } else if (fs::exists(status)) {
    // Whatever stands here that is not a link goes, a folder with its entire content.
    fs::remove_all(link, error);
    if (error) return error;
  }
  // Creation does not overwrite: an entry that appeared since the removal makes it report
  // file_exists, which ensureSymlink accepts.
  fs::create_symlink(target, link, error);
  return error;
}

}  // namespace

void PathAliasing::ensureSymlink(const Path& link, const Path& target) {
  std::error_code error = replaceWithLink(link, PathRef::toAbsNioPath(target));
  if (error && error != std::errc::file_exists) lang::throwFileError(link, error);
}

// Reading is left to the default serializer in all four forms; only the writing methods below
// differ, by giving the path as it stands.
Path PathAliasing::RawPathSerializer::deserialize(const std::string& text) const {
  return defaultSerializer().deserialize(text);
}
Path PathAliasing::RawPathSerializer::deserialize(const File& file) const {
  return defaultSerializer().deserialize(file);
}
Path PathAliasing::RawPathSerializer::deserialize(const Uri& uri) const { return defaultSerializer().deserialize(uri); }
Path PathAliasing::RawPathSerializer::deserialize(const Path& platformPath) const {
  return defaultSerializer().deserialize(platformPath);
}
File PathAliasing::RawPathSerializer::serializeFile(const Path& path) const { return File{path.string()}; }
Path PathAliasing::RawPathSerializer::serializePath(const Path& path) const { return path; }
std::string PathAliasing::RawPathSerializer::serializeString(const Path& path) const { return path.string(); }

const PathAliasing::RawPathSerializer& PathAliasing::RawPathSerializer::instance() {
  // A static object, because withRawPathSerializer puts its address in force and the object must
  // outlive the block.
  static const RawPathSerializer serializer;
  return serializer;
}

}  // namespace zelk::api::internal
