/*
 * Answers the resolver's fetches from local folders and logs them, so tests can check both the
 * result and what was asked for. Fetches may run in parallel, hence the mutex around the logs.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/toolbox/Files.hpp"
#include "resolver/FetchError.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver::maven::testing {

// Serves "file:" repositories straight from their folders and remembers
// every URL asked for. Roots listed in `failing` answer with a FetchError.
class FolderSource : public Source {
 public:
  std::optional<std::string> fetchText(const std::string& root, const std::string& path, bool changing) override {
    std::string url = root + "/" + path;
    {
      // The request is logged before a failing root throws, and the file is read after the lock is
      // released.
      std::lock_guard lock(mutex_);
      requests_.push_back(url);
      if (changing) changing_.push_back(url);
      for (const std::string& f : failing)
        if (root == f) throw FetchError("download error: connection refused while downloading " + url);
    }
    return zelk::toolbox::readWholeFile(root.substr(std::string("file:").size()) + "/" + path);
  }

  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> changing() {
    std::lock_guard lock(mutex_);
    return changing_;
  }

  // Fill this before resolving starts, as tests write it without the lock.
  std::vector<std::string> failing;

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_, changing_;
};

}  // namespace resolver::maven::testing
