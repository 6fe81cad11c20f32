#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "resolver/Artifact.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/Credentials.hpp"
#include "resolver/Progress.hpp"

namespace resolver {

// The shared on-disk download cache. A remote file is downloaded to a hidden
// ".NAME.part" beside its place, checked against the repository's SHA-1 when
// there is one, and only then renamed into place; a download that fails leaves
// no file behind. Downloads of one file exclude each other through a record
// lock on "NAME.lock", across threads and across processes (the JVM
// resolver's among them). "file:" URLs are read in place.
class FileCache {
 public:
  FileCache(CacheSettings settings, std::shared_ptr<ProgressLogger> logger);

  const CacheSettings& settings() const { return settings_; }
  ProgressLogger& logger() const { return *logger_; }

  // The local file of `artifact`, following the cache policies in order.
  FileResult file(const Artifact& artifact);
  // Several files, fetched in parallel (at most settings().parallelDownloads at
  // once); the results are in the order of `artifacts`.
  std::vector<FileResult> files(const std::vector<Artifact>& artifacts);

  // The same cache and display under other policies.
  FileCache withPolicies(std::vector<PolicyEntry> policies) const;

  // Where `artifact` is (or would be) kept.
  std::filesystem::path localPath(const Artifact& artifact) const;

 private:
  struct Download;
  std::optional<Authentication> authenticationFor(const Artifact& artifact) const;
  FileResult withPolicy(const PolicyEntry& entry, const Artifact& artifact);
  FileResult fetch(const Artifact& artifact, const std::filesystem::path& local, bool force);
  FileResult checkForUpdate(const Artifact& artifact, const std::filesystem::path& local);
  bool checkNeeded(const std::filesystem::path& local) const;
  bool cachedIntact(const Artifact& artifact, const std::filesystem::path& local) const;
  std::optional<ArtifactError> rememberedAbsence(const Artifact& artifact, const std::filesystem::path& local) const;
  // Whether the marker file exists and is younger than the time to live.
  bool fresh(const std::filesystem::path& marker) const;

  CacheSettings settings_;
  std::shared_ptr<ProgressLogger> logger_;
};

}  // namespace resolver
