#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "resolver/Credentials.hpp"

namespace resolver {

// A file of a repository, by URL.
struct Artifact {
  std::string url;
  bool changing = false;                         // may change over time: checked again once its time to live ends
  std::optional<Authentication> authentication;  // the repository's own; else matching credentials apply
  bool withChecksum = true;                      // the repository offers URL.sha1 next to it
  // Its absence is remembered (".NAME.error"): for good, or for the time to
  // live of a changing file. For files of a module whose metadata was found.
  bool rememberAbsence = false;
  std::string repository{};  // the root URL of the repository it comes from, when known
  bool isChecksum = false;   // the checksum file of another: its absence is no failure
  // A zip (a jar, say): a download is kept only when it starts like one, so
  // that an HTML page served in its place never reaches a class path.
  bool zipArchive = false;
  // Why a download is not what it should be (an HTML page served as a POM,
  // say), or none when it is: a refused download is never put in place.
  std::function<std::optional<std::string>(const std::filesystem::path& downloaded)> refuse = nullptr;
};

// Why a file could not be had. Only a missing file (NotFound) is an ordinary
// outcome for a repository; the rest are failures.
struct ArtifactError {
  enum class Kind { NotFound, Forbidden, Unauthorized, WrongChecksum, Download, ChangingRejected, Refused };
  Kind kind;
  std::string message;  // names the URL
  // Only the cache was looked at: the repository may have the file after all.
  bool cacheOnly = false;
  bool remembered = false;  // a NotFound from an earlier run's answer, its message says so
  bool notFound() const { return kind == Kind::NotFound; }
};

using FileResult = std::variant<std::filesystem::path, ArtifactError>;

}  // namespace resolver
