#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "resolver/jvm/ArchiveCache.hpp"
#include "resolver/jvm/JvmIndex.hpp"

namespace resolver::jvm {

// JVMs by id, from an index, unpacked into an archive cache, for one system
// and processor.
class JvmCache {
 public:
  JvmCache(ArchiveCache& archives, JvmIndex index, std::string os, std::string arch)
      : archives_(archives), index_(std::move(index)), os_(std::move(os)), arch_(std::move(arch)) {}

  // The Java home of the highest matching JVM that is already unpacked; no download.
  std::optional<std::filesystem::path> getIfInstalled(const std::string& id) const;

  // The Java home of the JVM for `id`: an unpacked match when there is one,
  // else the highest match, downloaded and unpacked. An id the index does not
  // list fails with JvmNotFoundInIndex.
  std::filesystem::path get(const std::string& id);

 private:
  struct Archive {
    std::string url;
    std::string indexType;  // empty for an archive named by URL
  };
  // The archives the id stands for, the highest version first.
  std::vector<Archive> candidates(const std::string& id) const;

  ArchiveCache& archives_;
  JvmIndex index_;
  std::string os_, arch_;
};

}  // namespace resolver::jvm
