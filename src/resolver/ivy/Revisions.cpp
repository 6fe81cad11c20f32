/*
 * Works out which folder to list for a module's revisions, then reads them from the names found
 * there. revisionListing puts a marker where the revision would go and cuts the filled pattern
 * around it; listedRevisions applies the resulting prefix, suffix and kind to the entries.
 */
#include "resolver/ivy/Revisions.hpp"

#include "resolver/ivy/Files.hpp"
#include "resolver/ivy/Pattern.hpp"

namespace resolver::ivy {

namespace {

// Stands for the revision in a filled pattern; no other value can hold it.
constexpr char kMarker = '\x01';

}  // namespace

std::optional<RevisionListing> revisionListing(const maven::RepositoryLayout& repository, const maven::Module& module) {
  std::map<std::string, std::string> values = tokenValues(module, kDescriptorFile, module.text());
  values["revision"] = std::string(1, kMarker);
  std::string url = substitute(repository.ivy->metadataPattern, values);
  size_t at = url.find(kMarker);
  // With the marker beyond the root, the search back for "/" stops at the root's own slash at the
  // earliest, so the lengths below cannot underflow.
  if (at == std::string::npos || at <= repository.root.size()) return std::nullopt;
  size_t begin = url.rfind('/', at) + 1;  // the root ends before a "/"
  size_t end = url.find('/', at);
  RevisionListing listing;
  listing.folders = end != std::string::npos;
  if (!listing.folders) end = url.size();
  listing.prefix = url.substr(begin, at - begin);
  listing.suffix = url.substr(at + 1, end - at - 1);
  if (listing.suffix.find(kMarker) != std::string::npos) return std::nullopt;
  listing.path = url.substr(repository.root.size() + 1, begin - repository.root.size() - 1);
  return listing;
}

std::vector<std::string> listedRevisions(const RevisionListing& listing, const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (std::string entry : entries) {
    bool folder = !entry.empty() && entry.back() == '/';
    if (folder != listing.folders) continue;
    if (folder) entry.pop_back();
    size_t fixed = listing.prefix.size() + listing.suffix.size();
    // With "ivy-" and ".xml" around it, "ivy-1.2.xml" has 11 characters, 8 of them fixed, and
    // yields "1.2"; "ivy-.xml" is skipped, as it leaves no revision.
    if (entry.size() <= fixed || !entry.starts_with(listing.prefix) || !entry.ends_with(listing.suffix)) continue;
    out.push_back(entry.substr(listing.prefix.size(), entry.size() - fixed));
  }
  return out;
}

}  // namespace resolver::ivy
