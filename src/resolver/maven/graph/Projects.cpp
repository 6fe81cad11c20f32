/*
 * Looks up POMs and Ivy descriptors in the repositories, in their configured order, and turns a
 * range or latest constraint into one concrete version. Version picking draws candidates from
 * Maven metadata, a folder listing or an Ivy revision listing, then probes them through the same
 * cached lookup that project building uses, so the winner's POM is not downloaded again. That
 * lookup hands each coordinate to the first thread asking, while later ones wait on a shared
 * future. Problems are gathered as text lines and reach the user only when no repository could
 * answer.
 */
#include "resolver/maven/graph/Projects.hpp"

#include <algorithm>
#include <unordered_set>

#include "resolver/FetchError.hpp"
#include "resolver/ivy/IvyProject.hpp"
#include "resolver/ivy/Revisions.hpp"

namespace resolver::maven {

// An empty type counts as jar, so a dependency that leaves its type out matches one that says jar:
// both give "org.example:lib:jar:", where the last colon stays although the classifier is empty.
std::string managementKey(const std::string& groupId, const std::string& artifactId, const std::string& type,
                          const std::string& classifier) {
  return groupId + ":" + artifactId + ":" + (type.empty() ? "jar" : type) + ":" + classifier;
}

// Every name that becomes part of a repository path passes through here, since a slash or a dot
// segment would lead to another folder. The result refers to the argument itself, so a caller that
// passes a temporary must use it within the same expression.
const std::string& safeName(const std::string& name, const std::string& what) {
  // Without the cast, bytes of 0x80 and above would be negative where char is signed, and names
  // with UTF-8 letters would count as control characters.
  bool unsafe = name == "." || name == ".." || std::any_of(name.begin(), name.end(), [](char c) {
                  return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                });
  if (unsafe) throw ResolutionError("Invalid name '" + name + "' in " + what);
  return name;
}

// Only the dots of the group become folders: org.example with my.lib gives org/example/my.lib. The
// group is checked before the replacement, because afterwards its own slashes would be rejected.
std::string moduleDirectory(const Module& module) {
  std::string group = safeName(module.groupId, module.text());
  std::replace(group.begin(), group.end(), '.', '/');
  return group + "/" + safeName(module.artifactId, module.text());
}

// The folder is named after baseVersion(version), whereas fetchFrom puts the full version into the
// file name; the two can differ for snapshots.
std::string versionDirectory(const Module& module, const std::string& version) {
  return moduleDirectory(module) + "/" + safeName(baseVersion(version), module.text() + ":" + version);
}

namespace {

// A range tries the versions the metadata lists from the highest down until
// one has its POM; real ones find it among the first few.
constexpr size_t kMaxCandidates = 20;
// Real graphs read some hundreds of POMs, parents and imported BOMs
// included; a repository that makes up new modules without end is stopped.
constexpr size_t kMaxPoms = 1000;

// "; no POM for 1.3, 1.2", and how many were left untried.
std::string triedText(const std::vector<std::string>& candidates, size_t tried) {
  if (tried == 0) return "";
  std::string text = "; no POM for ";
  for (size_t i = 0; i < tried; ++i) text += (i == 0 ? "" : ", ") + candidates[i];
  // With 25 candidates and a limit of 20 this adds "(the highest 20 of 25 candidates)"; when all
  // were tried nothing is added.
  if (tried < candidates.size())
    text += " (the highest " + std::to_string(tried) + " of " + std::to_string(candidates.size()) + " candidates)";
  return text;
}

}  // namespace

std::string Projects::coordinates(const Module& module, const std::string& version) {
  return module.text() + ":" + version;
}

std::string Projects::joinedLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

Projects::Projects(std::vector<RepositoryLayout> repositories, Source& source, Settings settings)
    : repositories_(std::move(repositories)), source_(source), settings_(std::move(settings)) {
  // Read from the member, because the parameter has already been moved from. A property that is
  // not set becomes an empty string.
  const PropertyMap& sys = settings_.systemProperties;
  auto get = [&](const char* name) {
    auto it = sys.find(name);
    return it == sys.end() ? std::string() : it->second;
  };
  activation_.osName = get("os.name");
  activation_.osArch = get("os.arch");
  activation_.osVersion = get("os.version");
  activation_.pathSeparator = get("path.separator");
  activation_.jdkVersion = settings_.jdkVersion;
}

// Folds both kinds of failure, a missing file and a FetchError, into an empty result plus one line
// in `failures`, so that callers can go on to the next repository. Exceptions of other types pass
// through.
std::optional<std::string> Projects::fetchText(const std::string& repository, const std::string& path, bool changing,
                                               std::vector<std::string>& failures, const Source::TextCheck& check) {
  try {
    std::optional<std::string> text =
        check ? source_.fetchChecked(repository, path, changing, check) : source_.fetchText(repository, path, changing);
    if (!text) failures.push_back("not found: " + repository + "/" + path);
    return text;
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository + "/" + path));
    return std::nullopt;
  }
}

std::optional<Metadata> Projects::fetchMetadata(const std::string& repository, const std::string& path,
                                                std::vector<std::string>& failures) {
  Metadata metadata;
  // The check does the parsing and leaves its result in `metadata`; the returned text only tells
  // whether the file was accepted.
  auto parse = [&](const std::string& text) { metadata = parseMetadata(text, repository + "/" + path); };
  if (!fetchText(repository, path, true, failures, parse)) return std::nullopt;
  return metadata;
}

// Tries the POM under its literal name first. Only a version ending in SNAPSHOT gets a second try,
// under the name found in the folder's metadata; a snapshot version with any other ending has no
// SNAPSHOT suffix to replace.
std::optional<Projects::Fetched> Projects::fetchFrom(const std::string& repository, const Module& module,
                                                     const std::string& version, std::vector<std::string>& failures) {
  std::string dir = versionDirectory(module, version);
  bool snapshot = isSnapshotVersion(version);
  Fetched f;
  f.repositoryRoot = repository;
  std::string path = dir + "/" + module.artifactId + "-" + version + ".pom";
  // `path` is captured by reference, so after it is reassigned below, the same check reports the
  // timestamped file rather than the first one.
  auto parse = [&](const std::string& text) { f.pom = parsePom(text, repository + "/" + path); };
  std::optional<std::string> text = fetchText(repository, path, snapshot, failures, parse);
  if (!text && snapshot && version.ends_with("SNAPSHOT")) {
    // A deployed snapshot names its files with a timestamp that only its
    // metadata knows.
    std::string metadataPath = dir + "/maven-metadata.xml";
    std::optional<Metadata> found = fetchMetadata(repository, metadataPath, failures);
    if (!found) return std::nullopt;
    const Metadata& metadata = *found;
    f.snapshotVersions = metadata.snapshotVersions;
    // Keeps the dash: 1.0-SNAPSHOT gives "1.0-", which with timestamp 20240102.030405 and build
    // number 7 becomes 1.0-20240102.030405-7.
    std::string base = version.substr(0, version.size() - std::string("SNAPSHOT").size());
    f.snapshotFileVersion = metadata.snapshotTimestamp.empty()
                                ? version
                                : base + metadata.snapshotTimestamp + "-" + metadata.snapshotBuildNumber;
    // The first entry that fits wins, in the order of the metadata; "*" stands for any classifier
    // or extension. Entries with a real classifier are passed over, as they name other files of
    // the module.
    auto valueFor = [&](const std::string& extension) -> std::string {
      for (const Metadata::SnapshotVersion& s : metadata.snapshotVersions)
        if ((s.classifier.empty() || s.classifier == "*") && (s.extension == extension || s.extension == "*"))
          return s.value;
      return "";
    };
    std::string value = valueFor("pom");
    if (value.empty()) value = f.snapshotFileVersion;
    // This value comes from the downloaded metadata, so it is checked like any other name before
    // it enters the path.
    path = dir + "/" + module.artifactId + "-" + safeName(value, repository + "/" + metadataPath) + ".pom";
    text = fetchText(repository, path, true, failures, parse);
  }
  if (!text) return std::nullopt;
  f.url = repository + "/" + path;
  return f;
}

std::optional<Projects::Fetched> Projects::fetchFromIvy(const RepositoryLayout& repository, const Module& module,
                                                        const std::string& version,
                                                        std::vector<std::string>& failures) {
  // Hides the member of the same name, hence the this-> inside; it adds the failure list that
  // findIvyModule knows nothing about.
  auto fetchText = [&](const std::string& root, const std::string& path, bool changing) {
    return this->fetchText(root, path, changing, failures);
  };
  std::shared_ptr<const ivy::IvyModule> found = ivy::findIvyModule(repository, module, version, fetchText);
  if (!found) return std::nullopt;
  // `pom` stays default-constructed here. A set `ivy` pointer is what makes build() choose the Ivy
  // route.
  Fetched f;
  f.repositoryRoot = repository.root;
  f.url = found->descriptorUrl;
  f.ivy = std::move(found);
  return f;
}

// The first repository that has the module wins and the later ones are not asked. Failures of
// earlier repositories are dropped on success, so an outcome holds either a descriptor or the
// reasons why there is none.
Projects::Outcome Projects::fetchUncached(const Module& module, const std::string& version) {
  Outcome outcome;
  for (const RepositoryLayout& repository : repositories_) {
    std::optional<Fetched> f = repository.ivy ? fetchFromIvy(repository, module, version, outcome.failures)
                                              : fetchFrom(repository.root, module, version, outcome.failures);
    if (f) {
      outcome.fetched = std::make_shared<const Fetched>(std::move(*f));
      outcome.failures.clear();
      break;
    }
  }
  return outcome;
}

// The returned reference points into the future's shared state, which stays alive after the local
// future is gone because fetched_ keeps a copy. Erasing entries from fetched_ would leave callers
// with dangling references.
const Projects::Outcome& Projects::fetch(const Module& module, const std::string& version) {
  std::string key = coordinates(module, version);
  std::shared_future<Outcome> future;
  std::promise<Outcome> promise;
  bool mine = false;
  {
    std::lock_guard lock(mutex_);
    auto it = fetched_.find(key);
    if (it == fetched_.end()) {
      // Counts distinct coordinates, including those that turned out to be missing. A coordinate
      // already in the map is still answered once the limit is reached.
      if (fetched_.size() == kMaxPoms)
        throw ResolutionError("The resolution needs more than " + std::to_string(kMaxPoms) +
                              " POMs (of modules, parents and imported BOMs), at " + key);
      future = promise.get_future().share();
      fetched_.emplace(key, future);
      mine = true;
    } else {
      future = it->second;
    }
  }
  if (mine) {
    // Runs without the mutex, so other coordinates can be fetched meanwhile. An exception has to
    // go into the promise: if it just escaped, waiting threads would get a broken promise error
    // instead of the real cause.
    try {
      promise.set_value(fetchUncached(module, version));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }
  return future.get();
}

// Order matters, since pickVersion takes the first entry that has a POM. Empty and repeated
// versions are dropped by `add`.
std::vector<std::string> Projects::candidates(const Metadata& metadata, const VersionConstraint& constraint) const {
  std::vector<Version> listed;
  for (const std::string& v : metadata.versions) listed.emplace_back(v);
  std::sort(listed.begin(), listed.end(), [](const Version& a, const Version& b) { return a > b; });
  std::vector<std::string> out;
  std::unordered_set<std::string> taken;
  auto add = [&](const std::string& v) {
    if (!v.empty() && taken.insert(v).second) out.push_back(v);
  };
  if (!constraint.latest) {
    // The release goes ahead of higher listed versions: for a range from 1.0 up to 2.0 with
    // release 1.4 and 1.3, 1.4 and 1.5 listed, the order is 1.4, 1.5, 1.3.
    if (!metadata.release.empty() && constraint.interval.contains(Version(metadata.release))) add(metadata.release);
    for (const Version& v : listed)
      if (constraint.interval.contains(v)) add(v.text());
    return out;
  }
  switch (*constraint.latest) {
    case Latest::Release:
      add(metadata.release);
      if (!isSnapshotVersion(metadata.latest)) add(metadata.latest);
      for (const Version& v : listed)
        if (!v.isSnapshot()) add(v.text());
      break;
    case Latest::Integration:
      add(metadata.latest);
      for (const Version& v : listed) add(v.text());
      break;
    case Latest::Stable:
      for (const Version& v : listed) {
        const std::string& t = v.text();
        // Any ASCII letter rules a version out, so 2.0-rc1 and 2.0.Final are both not stable.
        bool stable = !v.isSnapshot() && std::none_of(t.begin(), t.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        size_t segment = 0;
        for (char c : t) {
          // Measures the runs between dots and dashes. 2.13.12345 passes with a longest run of
          // five, while 1.20240102 fails at the sixth digit of its date.
          segment = (c == '.' || c == '-') ? 0 : segment + 1;
          if (segment > 5) stable = false;
        }
        if (stable) add(t);
      }
      break;
  }
  return out;
}

// Builds metadata from folder names alone: "1.2/" becomes version 1.2, and entries without a final
// slash are files and are skipped. Release and latest stay empty, so `candidates` works from the
// listed versions only.
std::optional<Metadata> Projects::versionsFromListing(const std::string& repository, const std::string& path,
                                                      std::vector<std::string>& failures) {
  std::optional<std::vector<std::string>> entries;
  try {
    entries = source_.listing(repository, path);
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository + "/" + path));
  }
  // A listing that shows the metadata file is no stand-in for it.
  if (!entries || std::find(entries->begin(), entries->end(), "maven-metadata.xml") != entries->end())
    return std::nullopt;
  Metadata metadata;
  for (const std::string& entry : *entries)
    if (entry.size() > 1 && entry.back() == '/') metadata.versions.push_back(entry.substr(0, entry.size() - 1));
  return metadata;
}

std::optional<Metadata> Projects::revisionsOfIvyModule(const RepositoryLayout& repository, const Module& module,
                                                       std::string& path, std::vector<std::string>& failures) {
  std::optional<ivy::RevisionListing> where = ivy::revisionListing(repository, module);
  if (!where) {
    failures.push_back("the Ivy pattern " + repository.ivy->metadataPattern + " keeps no folder of revisions");
    return std::nullopt;
  }
  path = where->path;
  std::optional<std::vector<std::string>> entries;
  try {
    entries = source_.listing(repository.root, path);
    if (!entries) failures.push_back("not found: " + repository.root + "/" + path);
  } catch (const FetchError& e) {
    failures.push_back(e.message().value_or(repository.root + "/" + path));
  }
  if (!entries) return std::nullopt;
  Metadata metadata;
  metadata.versions = ivy::listedRevisions(*where, *entries);
  return metadata;
}

// Repositories are tried one by one and their versions are not merged: the first one to list a
// version with a POM decides, even if a later one lists a higher version. The probe itself asks
// all repositories, so that POM may come from a different one than the list.
std::string Projects::pickVersion(const Module& module, const VersionConstraint& constraint) {
  std::vector<std::string> failures;
  for (const RepositoryLayout& layout : repositories_) {
    const std::string& repository = layout.root;
    std::string path = moduleDirectory(module) + "/maven-metadata.xml";
    std::optional<Metadata> metadata;
    if (layout.ivy) {
      metadata = revisionsOfIvyModule(layout, module, path, failures);
    } else if (!(metadata = fetchMetadata(repository, path, failures))) {
      // Without metadata, the versions are the sub-folders the repository lists.
      path = moduleDirectory(module) + "/";
      // `path` now names the folder, so the failure message below points to what was really read.
      metadata = versionsFromListing(repository, path, failures);
    }
    if (!metadata) continue;
    std::vector<std::string> listed = candidates(*metadata, constraint);
    size_t tried = std::min(listed.size(), kMaxCandidates);
    for (size_t i = 0; i < tried; ++i)
      if (fetch(module, listed[i]).fetched) return listed[i];
    failures.push_back("No version available in " + (constraint.latest ? constraint.text : constraint.interval.text()) +
                       " (" + repository + "/" + path + ")" + triedText(listed, tried));
  }
  throw ResolutionError("Error downloading " + module.text() + ":" + constraint.text + joinedLines(failures));
}

}  // namespace resolver::maven
