/*
 * Builds the URL of one module file by filling a repository pattern, and splits such a URL into
 * repository root and relative path. Each non-empty coordinate passes through maven::safeName
 * before it enters the URL, the revision included, which fileUrl adds to the values from
 * tokenValues.
 */
#include "resolver/ivy/Files.hpp"

#include <algorithm>
#include <map>

#include "resolver/ivy/Pattern.hpp"

namespace resolver::ivy {

std::map<std::string, std::string> tokenValues(const maven::Module& module, const IvyArtifact& artifact,
                                               const std::string& what) {
  auto safe = [&](const std::string& value) -> const std::string& {
    // Empty values skip the check and stay in the map; substitute treats them as missing, which
    // lets an optional part disappear.
    return value.empty() ? value : maven::safeName(value, what);
  };
  std::string type = artifact.type.empty() ? "jar" : artifact.type;
  // The check must come before the dots become slashes: "com.example" is checked as it stands,
  // then turned into "com/example".
  std::string orgPath = safe(module.groupId);
  std::replace(orgPath.begin(), orgPath.end(), '.', '/');
  std::map<std::string, std::string> values{
      {"organisation", safe(module.groupId)},
      {"organization", safe(module.groupId)},
      {"orgPath", orgPath},
      {"module", safe(module.artifactId)},
      {"artifact", safe(artifact.name.empty() ? module.artifactId : artifact.name)},
      {"type", safe(type)},
      {"ext", safe(artifact.ext.empty() ? type : artifact.ext)},
      {"classifier", safe(artifact.classifier)},
  };
  return values;
}

std::string fileUrl(const std::string& pattern, const maven::Module& module, const std::string& revision,
                    const IvyArtifact& artifact) {
  std::string what = module.text() + ":" + revision;
  std::map<std::string, std::string> values = tokenValues(module, artifact, what);
  values["revision"] = maven::safeName(revision, what);
  return substitute(pattern, values);
}

maven::ArtifactRef fileIn(const std::string& root, const std::string& url, const std::string& revision) {
  // The extra 1 skips the slash after the root: "file:/r" and "file:/r/a.jar" give "a.jar". The
  // min keeps substr from throwing when the URL is no longer than the root.
  return {root, url.substr(std::min(url.size(), root.size() + 1)), maven::isSnapshotVersion(revision), false};
}

}  // namespace resolver::ivy
