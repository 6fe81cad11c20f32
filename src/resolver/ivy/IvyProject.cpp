/*
 * Lets Ivy modules take part in a resolution built on maven::Project: findIvyModule fetches and
 * parses the descriptor, and ivyProject wraps it. The second needs a non-null module, so the null
 * of the first must be handled in between.
 */
#include "resolver/ivy/IvyProject.hpp"

#include "resolver/ivy/Files.hpp"
#include "resolver/ivy/IvyXml.hpp"

namespace resolver::ivy {

std::shared_ptr<const IvyModule> findIvyModule(const maven::RepositoryLayout& repository, const maven::Module& module,
                                               const std::string& version, const FetchText& fetchText) {
  // The layout must have its Ivy patterns set, since repository.ivy is dereferenced here.
  std::string url = fileUrl(repository.ivy->metadataPattern, module, version, kDescriptorFile);
  maven::ArtifactRef ref = fileIn(repository.root, url, version);
  std::optional<std::string> text = fetchText(ref.repositoryRoot, ref.path, ref.changing);
  // Only an absent file gives null; a malformed one throws from parseIvyXml.
  if (!text) return nullptr;
  auto found = std::make_shared<IvyModule>();
  found->descriptor = parseIvyXml(*text, url);
  found->root = repository.root;
  found->layout = *repository.ivy;
  found->descriptorUrl = url;
  return found;
}

std::shared_ptr<maven::Project> ivyProject(const maven::Module& module, const std::string& version,
                                           std::shared_ptr<const IvyModule> found) {
  auto project = std::make_shared<maven::Project>();
  project->module = module;
  project->version = version;
  // The fields are copied out of `found` before the last step moves it away.
  project->repositoryRoot = found->root;
  project->pomUrl = found->descriptorUrl;
  project->ivy = std::move(found);
  return project;
}

}  // namespace resolver::ivy
