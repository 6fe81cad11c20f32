#pragma once

#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/json/Codec.hpp"
#include "base/lang/FileErrors.hpp"
#include "platform/Files.hpp"
#include "platform/Process.hpp"
#include "platform/System.hpp"
#include "zelk/api/JsonFormat.hpp"
#include "zelk/launcher/RunContext.hpp"

namespace zelk::launcher {

// The engine's class path through the artifact resolver, remembered in a small
// cache file under the output directory so that a start costs no resolution
// while nothing relevant has changed. The keys of its files and the class
// path's format are in CoursierCacheFiles.hpp.
struct CoursierClient {
  using Path = std::filesystem::path;

  // <regularOutDir>/zelk-daemon/cache.
  static Path cacheDir(const Path& regularOutDir);

  // The value stored in `file` under `key` when it decodes and passes
  // `valid`; otherwise `compute`'s value, which is then stored there as the
  // compact JSON array [key, value]. A damaged or foreign file counts as
  // missing; errors of `compute` and of the write propagate.
  template <class T>
  static T cached(const Path& file, const std::string& key, const std::function<bool(const T&)>& valid,
                  const std::function<T()>& compute, const api::JsonFormat<T>& format);

  // The engine's class path (the absolute, normal texts of its files, in
  // class-path order): the engine artifact at the launcher's version,
  // resolved against the configured repositories (sorted) and then the
  // resolver's defaults; from the cache file "zelk-daemon-classpath" while its
  // key and files hold. The resolver's settings and COURSIER_REPOSITORIES come
  // from the run's process environment.
  static std::vector<std::string> resolveZelkDaemon(const RunContext& run,
                                                    const std::vector<std::string>& repositories);

  // The home folder of the JVM `id` (such as "zulu:25"), provisioned from the
  // JVM index of `indexVersion` (absent: the launcher's default) found in the
  // configured repositories (in the order given) and then the resolver's
  // defaults; from the cache file "java-home" while its key holds and the
  // folder exists. Failures of the provisioning propagate unchanged.
  static Path resolveJavaHome(const std::string& id, const std::optional<std::string>& indexVersion,
                              const RunContext& run, const std::vector<std::string>& repositories);

  // A file as the resolver gives it, made absolute against the current directory.
  static Path fromPotentiallyRelativeSerializedPath(const Path& file);
};

template <class T>
T CoursierClient::cached(const Path& file, const std::string& key, const std::function<bool(const T&)>& valid,
                         const std::function<T()>& compute, const api::JsonFormat<T>& format) {
  try {
    if (platform::Descriptor in = platform::openForReading(file)) {
      json::Value stored = json::parse(platform::readToEnd(in.get()));
      if (stored.kind == json::Value::Kind::Array && stored.items.size() == 2 &&
          stored.items[0].kind == json::Value::Kind::String && stored.items[0].text == key) {
        T value = format.decode(stored.items[1]);
        if (valid(value)) return value;
      }
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // Unreadable, foreign or damaged: computed again below.
  }
  T value = compute();
  std::error_code failed;
  std::filesystem::create_directories(file.parent_path(), failed);
  if (failed) lang::throwFileError(file.parent_path(), failed);
  json::Json pair = json::Json::array({key, format.toJson(value)});
  // The key may hold repository credentials: the file is its owner's alone,
  // and it appears whole or not at all.
  Path temporary = file;
  temporary += ".tmp-" + std::to_string(platform::currentPid());
  std::filesystem::remove(temporary, failed);  // one left by an earlier process of this id
  if (failed) lang::throwFileError(temporary, failed);
  platform::writeNewPrivateFile(temporary, json::dump(pair));
  std::filesystem::rename(temporary, file, failed);
  if (failed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    lang::throwFileError(file, failed);
  }
  return value;
}

}  // namespace zelk::launcher
