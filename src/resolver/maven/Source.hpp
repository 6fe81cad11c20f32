#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resolver/ivy/model/Layout.hpp"

namespace resolver::maven {

// What Maven resolution needs of its repositories; the file cache implements it.
class Source {
 public:
  virtual ~Source() = default;

  // The text of the file at `path` (relative to the repository root, such as
  // "org/x/a/1.0/a-1.0.pom") in the repository whose root URL is
  // `repositoryRoot` (no trailing "/"). Absent when the repository does not have
  // it; any other failure, and an absence remembered from an earlier answer
  // (whose message says so), raises resolver::FetchError. `changing` marks
  // files that may change over time (metadata, snapshots).
  virtual std::optional<std::string> fetchText(const std::string& repositoryRoot, const std::string& path,
                                               bool changing) = 0;

  // Reads a file's text (a POM, say) and throws ResolutionError when it is
  // not usable.
  using TextCheck = std::function<void(const std::string& text)>;

  // fetchText, for a text that `check` must accept. A source that keeps
  // copies (the cache) keeps no download that `check` refuses, drops a kept
  // copy that it refuses and fetches that once more; what it cannot mend is
  // a resolver::FetchError naming the URL and the copy. Here, the refusal
  // goes through.
  virtual std::optional<std::string> fetchChecked(const std::string& repositoryRoot, const std::string& path,
                                                  bool changing, const TextCheck& check) {
    std::optional<std::string> text = fetchText(repositoryRoot, path, changing);
    if (text) check(*text);
    return text;
  }

  // What the repository's directory listing of `path` (such as "org/x/a/")
  // shows: the names of its entries, a sub-directory's with a "/" at the end.
  // Absent when the repository has no such listing; other failures raise
  // resolver::FetchError.
  virtual std::optional<std::vector<std::string>> listing(const std::string& /*repositoryRoot*/,
                                                          const std::string& /*path*/) {
    return std::nullopt;
  }
};

// Where a repository keeps its modules: Maven's layout under `root`, or the
// patterns of `ivy`, whose folder is `root`.
struct RepositoryLayout {
  std::string root;
  std::optional<ivy::IvyLayout> ivy;
};

// A file that resolution selected, to be downloaded by the cache.
struct ArtifactRef {
  std::string repositoryRoot;
  std::string path;
  bool changing = false;
  // The module may lack this file: when the repository answers "not found" (or
  // "forbidden") the file is left out of the class path instead of failing.
  bool optional = false;
  std::string module = {};  // "groupId:artifactId:version" of the module it belongs to

  std::string url() const { return repositoryRoot + "/" + path; }
  bool operator==(const ArtifactRef&) const = default;
};

}  // namespace resolver::maven
