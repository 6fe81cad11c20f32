#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resolver/maven/Activation.hpp"
#include "resolver/maven/Interpolation.hpp"
#include "resolver/maven/Project.hpp"
#include "resolver/maven/Source.hpp"
#include "resolver/maven/VersionConstraint.hpp"

namespace resolver::maven {

// Finds POMs in the repositories and turns them into projects. Safe to use
// from several threads; every POM and metadata file is fetched once.
class Projects {
 public:
  struct Settings {
    PropertyMap systemProperties;
    std::optional<std::string> jdkVersion;
  };

  Projects(std::vector<RepositoryLayout> repositories, Source& source, Settings settings);

  // The project of `module` at exactly `version`; ResolutionError when no
  // repository has it or it cannot be built.
  std::shared_ptr<const Project> project(const Module& module, const std::string& version);

  // The version that an interval or latest.* constraint stands for: the
  // highest listed one in the repository metadata whose POM exists.
  std::string pickVersion(const Module& module, const VersionConstraint& constraint);

 private:
  struct Fetched {
    std::string repositoryRoot, url;
    Pom pom;
    std::vector<Metadata::SnapshotVersion> snapshotVersions;
    std::string snapshotFileVersion;
    std::shared_ptr<const ivy::IvyModule> ivy;  // for a module of an Ivy repository, instead of the POM
  };
  struct Outcome {
    std::shared_ptr<const Fetched> fetched;  // empty when missing everywhere
    std::vector<std::string> failures;       // one line per repository tried
  };

  const Outcome& fetch(const Module& module, const std::string& version);
  Outcome fetchUncached(const Module& module, const std::string& version);
  std::optional<Fetched> fetchFromIvy(const RepositoryLayout& repository, const Module& module,
                                      const std::string& version, std::vector<std::string>& failures);
  std::optional<Fetched> fetchFrom(const std::string& repository, const Module& module, const std::string& version,
                                   std::vector<std::string>& failures);
  // The text of a file, once `check` (when given) accepts it; what fails is
  // one line of `failures`.
  std::optional<std::string> fetchText(const std::string& repository, const std::string& path, bool changing,
                                       std::vector<std::string>& failures, const Source::TextCheck& check = nullptr);
  std::optional<Metadata> fetchMetadata(const std::string& repository, const std::string& path,
                                        std::vector<std::string>& failures);
  std::shared_ptr<const Project> build(const Module& module, const std::string& version,
                                       std::vector<std::string>& importChain);
  std::shared_ptr<const Project> fromPom(const Module& module, const std::string& version,
                                         const std::shared_ptr<const Fetched>& fetched,
                                         std::vector<std::string>& importChain);
  // The POM and its parents, the POM first.
  std::vector<std::shared_ptr<const Fetched>> parents(const std::shared_ptr<const Fetched>& pom,
                                                      const std::string& self);
  // The project of a BOM that `self` imports, `importChain` leading to it.
  std::shared_ptr<const Project> importBom(const ProjectDependency& bom, const std::string& self,
                                           std::vector<std::string>& importChain);
  // The versions of a module that the repository's listing of its folder
  // `path` shows, when it has a listing that is not a metadata file's.
  std::optional<Metadata> versionsFromListing(const std::string& repository, const std::string& path,
                                              std::vector<std::string>& failures);
  // The revisions of an Ivy module that its repository lists; `path` becomes
  // that listing's.
  std::optional<Metadata> revisionsOfIvyModule(const RepositoryLayout& repository, const Module& module,
                                               std::string& path, std::vector<std::string>& failures);
  std::vector<std::string> candidates(const Metadata& metadata, const VersionConstraint& constraint) const;

  static std::string coordinates(const Module& module, const std::string& version);
  // One indented line per failure, each after a line break.
  static std::string joinedLines(const std::vector<std::string>& lines);

  std::vector<RepositoryLayout> repositories_;
  Source& source_;
  Settings settings_;
  ActivationContext activation_;

  ExpansionBudget expansion_;
  std::mutex mutex_;
  std::map<std::string, std::shared_future<Outcome>> fetched_;
  std::map<std::string, std::shared_ptr<const Project>> projects_;
};

}  // namespace resolver::maven
