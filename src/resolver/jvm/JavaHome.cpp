/*
 * Loads the index first, even for a JVM already unpacked, then asks caches built for this one call
 * and returns their answer as an absolute path.
 */
#include "resolver/jvm/JavaHome.hpp"

#include "resolver/jvm/ArchiveCache.hpp"
#include "resolver/jvm/JvmCache.hpp"
#include "resolver/jvm/JvmIndexModule.hpp"

namespace resolver::jvm {

std::filesystem::path findJavaHome(const std::string& id, const std::string& indexVersion, const JvmProvisioning& p) {
  JvmIndex index = loadJvmIndex(p.files, p.repositories, p.os, p.arch, indexVersion);
  ArchiveCache archives(p.archiveCache, p.files);
  JvmCache jvms(archives, std::move(index), p.os, p.arch);
  return std::filesystem::absolute(jvms.get(id));
}

}  // namespace resolver::jvm
