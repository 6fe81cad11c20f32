#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "base/toolbox/Files.hpp"
#include "resolver/FileCache.hpp"
#include "support/TestHttpServer.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver::testing {

// A jar's bytes as far as the cache looks at them: a zip's first header,
// then `text`.
inline std::string jarOf(const std::string& text) { return std::string("PK\x03\x04", 4) + text; }

// What the cache reported: one line per call ("watching <url>",
// "progress <url> <received> <total>", "downloaded <url> <success>", ...).
class RecordingLogger : public ProgressLogger {
 public:
  void downloading(const std::string& url) override { add("downloading " + url); }
  void watching(const std::string& url) override { add("watching " + url); }
  void progress(const std::string& url, int64_t received, int64_t total) override {
    add("progress " + url + " " + std::to_string(received) + " " + std::to_string(total));
  }
  void downloaded(const std::string& url, bool success) override {
    add("downloaded " + url + (success ? " ok" : " failed"));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// A cache in a fresh folder, a loopback server over a fresh repository folder,
// and helpers to look at what the cache left behind.
class FileCacheTest : public ::testing::Test {
 protected:
  FileCacheTest() {
    settings.location = tmp / "cache";
    settings.backoffInitialDelay = std::chrono::milliseconds(1);
    server.serveDirectory(tmp / "repo", true);
  }

  std::string publish(const std::string& path, const std::string& content) {
    tmp.file("repo/" + path, content);
    return server.url() + "/" + path;
  }

  static Artifact remote(const std::string& url, bool changing = false) {
    return Artifact{url, changing, std::nullopt, true};
  }

  FileCache cache() { return FileCache(settings, nullptr); }

  static std::string read(const std::filesystem::path& file) { return zelk::toolbox::readWholeFile(file).value_or(""); }

  // The names of the cache's files in the folder of `file`, lock and part files included.
  std::vector<std::string> leftovers(const std::filesystem::path& file) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static const std::filesystem::path& path(const FileResult& r) { return std::get<std::filesystem::path>(r); }
  static const ArtifactError& error(const FileResult& r) { return std::get<ArtifactError>(r); }

  zelk::api::testing::TempFolder tmp;
  zelk::test::TestHttpServer server;
  CacheSettings settings;
};

}  // namespace resolver::testing
