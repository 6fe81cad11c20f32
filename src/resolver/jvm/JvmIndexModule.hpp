#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "resolver/FileCache.hpp"
#include "resolver/Repository.hpp"
#include "resolver/jvm/JvmIndex.hpp"

namespace resolver::jvm {

// The Maven module that publishes the JVM index of one system and processor:
// io.get-coursier.jvm.indices:index-<os>-<arch> at the requested version.
struct JvmIndexModule {
  std::string organization;
  std::string name;
  std::string version;
};

JvmIndexModule jvmIndexModule(const std::string& os, const std::string& arch, const std::string& version);

// The index inside the module's jar: coursier/jvm/indices/v1/<os>-<arch>.json
// (the index of that system alone), else index.json (the full index). Fails
// with a MalformedJvmIndex when the jar holds neither or the index is not
// one, with an ArchiveException when it inflates to more than 8 MiB.
JvmIndex readJvmIndexJar(const std::filesystem::path& jar, const std::string& os, const std::string& arch);

// The index of `version` (a version, a range or "latest.release") for the
// system and processor, read from the jar of the module resolved against the
// repositories. Fails with a maven::ResolutionError naming the module and the
// URLs tried when no repository has it, with a FetchError when it cannot be
// downloaded.
JvmIndex loadJvmIndex(FileCache& files, const std::vector<Repository>& repositories, const std::string& os,
                      const std::string& arch, const std::string& version);

}  // namespace resolver::jvm
