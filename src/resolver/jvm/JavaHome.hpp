#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "resolver/FileCache.hpp"
#include "resolver/Repository.hpp"

namespace resolver::jvm {

// Everything a JVM is provisioned from and into.
struct JvmProvisioning {
  FileCache& files;                      // downloads
  std::vector<Repository> repositories;  // where the JVM-index module is looked for, in order
  std::filesystem::path archiveCache;    // where JVMs are unpacked
  std::string os;                        // names of the index: "linux", "amd64", ...
  std::string arch;
};

// The Java home of the JVM `id`, from the JVM index of `indexVersion`: a
// matching JVM already unpacked, else the highest match, downloaded and
// unpacked. Fails with JvmNotFoundInIndex for an id the index does not list,
// with a FetchError when the index or the archive cannot be downloaded, and
// with an ArchiveException for a damaged or unsafe archive.
std::filesystem::path findJavaHome(const std::string& id, const std::string& indexVersion,
                                   const JvmProvisioning& provisioning);

}  // namespace resolver::jvm
