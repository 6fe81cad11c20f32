#include "resolver/FileCache.hpp"

#include <atomic>
#include <fstream>
#include <system_error>
#include <thread>

#include "base/lang/Throwable.hpp"
#include "platform/CacheLock.hpp"
#include "platform/RegularFile.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/CachedChecksum.hpp"
#include "resolver/Checksum.hpp"
#include "resolver/PartFile.hpp"
#include "resolver/RemoteRequest.hpp"

namespace resolver {

namespace fs = std::filesystem;
using Kind = ArtifactError::Kind;

namespace {

// Only reached under policies that download nothing: the modes that keep to the cache.
ArtifactError notInCache(const Artifact& artifact, const fs::path& local) {
  return {Kind::NotFound,
          "not in the cache: " + artifact.url + " (" + local.string() +
              "); the cache mode is offline (COURSIER_MODE), so it is not downloaded",
          true};
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

void touch(const fs::path& file) {
  std::ofstream(file, std::ios::app).close();
  std::error_code ec;
  fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
}

void removeQuietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

void setModified(const fs::path& file, std::time_t when) {
  auto systemTime = std::chrono::system_clock::from_time_t(when);
  auto fileTime = fs::file_time_type::clock::now() + (systemTime - std::chrono::system_clock::now());
  std::error_code ec;
  fs::last_write_time(file, std::chrono::time_point_cast<fs::file_time_type::duration>(fileTime), ec);
}

std::optional<std::time_t> modified(const fs::path& file) {
  std::error_code ec;
  auto time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  auto systemTime = std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                           time - fs::file_time_type::clock::now());
  return std::chrono::system_clock::to_time_t(systemTime);
}

// a + b for counts of bytes, which a server's header may set near the
// largest number: held there instead of overflowing.
int64_t cappedSum(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

// Whether `file` begins with a zip's local file header, or is an empty zip
// (nothing but the end record).
bool startsLikeZip(const fs::path& file) {
  std::optional<std::string> head = platform::readFileHead(file.native(), 4);
  return head && (*head == std::string_view("PK\x03\x04", 4) || *head == std::string_view("PK\x05\x06", 4));
}

// The lock of `local`'s download. While another process (or thread) holds it,
// its download is shown, as far as its part file has come, until it ends.
platform::CacheLock lockOrWatch(ProgressLogger& logger, const std::string& url, const fs::path& local) {
  fs::path lockFile = local.string() + ".lock";
  if (std::optional<platform::CacheLock> lock = platform::CacheLock::tryAcquire(lockFile)) return std::move(*lock);
  logger.watching(url);
  PartFile part(local);
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::optional<platform::CacheLock> lock = platform::CacheLock::tryAcquire(lockFile)) {
      logger.downloaded(url, isFile(local));
      return std::move(*lock);
    }
    PartFile::Unfinished seen = part.seen();
    logger.progress(url, seen.size, seen.total);
  }
}

// The root of the repository of `artifact`, else the folder of its URL.
std::string repositoryOf(const Artifact& artifact) {
  if (!artifact.repository.empty()) return artifact.repository;
  return artifact.url.substr(0, artifact.url.rfind('/'));
}

}  // namespace

FileCache::FileCache(CacheSettings settings, std::shared_ptr<ProgressLogger> logger)
    : settings_(std::move(settings)), logger_(logger ? std::move(logger) : std::make_shared<ProgressLogger>()) {}

FileCache FileCache::withPolicies(std::vector<PolicyEntry> policies) const {
  CacheSettings settings = settings_;
  settings.policies = std::move(policies);
  return FileCache(std::move(settings), logger_);
}

std::optional<Authentication> FileCache::authenticationFor(const Artifact& artifact) const {
  auto matching = matchingCredentials(settings_.credentials, artifact.url);
  if (!artifact.authentication) return matching;
  // A repository URL that names only its user takes the password of matching credentials.
  if (!artifact.authentication->password && matching && matching->user == artifact.authentication->user) {
    Authentication completed = *artifact.authentication;
    completed.password = matching->password;
    return completed;
  }
  return artifact.authentication;
}

fs::path FileCache::localPath(const Artifact& artifact) const {
  auto authentication = authenticationFor(artifact);
  return localFile(settings_.location, artifact.url,
                   authentication ? std::optional<std::string>(authentication->user) : std::nullopt);
}

FileResult FileCache::file(const Artifact& artifact) {
  if (auto local = fileUrlPath(artifact.url)) {
    if (isFile(*local)) return *local;
    return ArtifactError{Kind::NotFound, "not found: " + local->string()};
  }
  std::optional<ArtifactError> last;
  try {
    for (const PolicyEntry& entry : settings_.policies) {
      FileResult result = withPolicy(entry, artifact);
      if (std::holds_alternative<fs::path>(result)) return result;
      last = std::get<ArtifactError>(result);
    }
  } catch (const zelk::lang::IllegalArgumentException& e) {
    // A URL that has no place in the cache.
    return ArtifactError{Kind::Download, e.message().value_or(artifact.url)};
  } catch (const std::exception& e) {
    return ArtifactError{Kind::Download,
                         "download error: " + std::string(e.what()) + " while downloading " + artifact.url};
  }
  if (!last) return ArtifactError{Kind::NotFound, "not found: " + artifact.url + " (no cache policy)"};
  return *last;
}

bool FileCache::fresh(const fs::path& marker) const {
  auto when = modified(marker);
  if (!when) return false;
  if (!settings_.ttl) return true;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(*when);
  return age <= *settings_.ttl;
}

bool FileCache::checkNeeded(const fs::path& local) const {
  return settings_.ttl && !fresh(hiddenSibling(local, ".checked"));
}

// A missing file is remembered for good when its module's metadata was
// found, a changing one for its time to live.
std::optional<ArtifactError> FileCache::rememberedAbsence(const Artifact& artifact, const fs::path& local) const {
  fs::path marker = hiddenSibling(local, ".error");
  if (artifact.changing ? !fresh(marker) : !(artifact.rememberAbsence && isFile(marker))) return std::nullopt;
  ArtifactError remembered{Kind::NotFound, "not found: " + artifact.url + " (found missing earlier, as " +
                                               marker.string() + " records; COURSIER_MODE=update checks again)"};
  remembered.remembered = true;
  return remembered;
}

// Whether the file is cached and intact. A cached file that no longer
// matches its record, or a "jar" with no record that is no zip (a page kept
// before downloads were checked), counts as missing: it is removed with the
// checksum file (which may be the one that changed), and both are fetched
// again where the policy downloads. A file that matches its record is what
// the repository published, so its head is not read on every hit.
bool FileCache::cachedIntact(const Artifact& artifact, const fs::path& local) const {
  std::optional<platform::ModifiedTime> modified = platform::regularFileModified(local.native());
  if (!modified) return false;
  RecordCheck record = compareWithRecordedSha1(local, *modified, artifact.withChecksum);
  bool intact = record == RecordCheck::Matches ||
                (record == RecordCheck::NoRecord && (!artifact.zipArchive || startsLikeZip(local)));
  if (intact) return true;
  removeCachedFile(local);
  removeCachedFile(checksumFileOf(local));
  return false;
}

FileResult FileCache::withPolicy(const PolicyEntry& entry, const Artifact& artifact) {
  if (entry.rejectChanging && artifact.changing)
    return ArtifactError{Kind::ChangingRejected, "changing artifact found: " + artifact.url};
  CachePolicy policy = entry.policy;
  if (!artifact.changing) {
    if (policy == CachePolicy::UpdateChanging) policy = CachePolicy::FetchMissing;
    if (policy == CachePolicy::LocalUpdateChanging || policy == CachePolicy::LocalOnlyIfValid)
      policy = CachePolicy::LocalOnly;
  }
  fs::path local = localPath(artifact);
  bool present = cachedIntact(artifact, local);
  bool checksAgain =
      policy == CachePolicy::Update || policy == CachePolicy::UpdateChanging || policy == CachePolicy::ForceDownload;
  if (!present && !checksAgain)
    if (auto remembered = rememberedAbsence(artifact, local)) return *remembered;
  switch (policy) {
    case CachePolicy::LocalOnly:
      if (present) return local;
      return notInCache(artifact, local);
    case CachePolicy::LocalOnlyIfValid:
      if (present && !checkNeeded(local)) return local;
      return notInCache(artifact, local);
    case CachePolicy::LocalUpdateChanging:
    case CachePolicy::LocalUpdate:
      if (!present) return notInCache(artifact, local);
      if (!checkNeeded(local)) return local;
      return checkForUpdate(artifact, local);
    case CachePolicy::UpdateChanging:
    case CachePolicy::Update:
      if (!present) return fetch(artifact, local, false);
      return checkForUpdate(artifact, local);
    case CachePolicy::FetchMissing:
      if (present) return local;
      return fetch(artifact, local, false);
    case CachePolicy::ForceDownload: return fetch(artifact, local, true);
  }
  return notInCache(artifact, local);
}

FileResult FileCache::checkForUpdate(const Artifact& artifact, const fs::path& local) {
  logger_->checking(artifact.url);
  RemoteOutcome outcome = remoteRequest(settings_, artifact.url, authenticationFor(artifact), true,
                                        [](const char*, size_t) { return true; }, {});
  if (!outcome.response) {
    logger_->checked(artifact.url, false);
    // Without an answer the cached copy stands; a file that is gone is gone.
    if (outcome.error && outcome.error->notFound()) return *outcome.error;
    return local;
  }
  logger_->checked(artifact.url, true);
  auto remote = outcome.response->lastModified;
  auto mine = modified(local);
  if (remote && mine && *remote <= *mine) {
    touch(hiddenSibling(local, ".checked"));
    return local;
  }
  return fetch(artifact, local, true);
}

// One download of a file into its place, under its locks.
struct FileCache::Download {
  FileCache& cache;
  const Artifact& artifact;
  const fs::path& local;
  std::optional<Authentication> authentication;

  fs::path checksumFile() const { return checksumFileOf(local); }

  void discard() const {
    PartFile(local).remove();
    removeCachedFile(local);
    removeCachedFile(checksumFile());
  }

  // The expected SHA-1: the server's header, else the repository's URL.sha1.
  // None when the repository offers neither.
  std::optional<std::pair<std::string, std::string>> expectedSha1(const HttpResponse& response) {
    if (auto header = response.header("x-checksum-sha1")) {
      if (auto digest = parseChecksum(*header)) {
        // A checksum file of an earlier download would now be the wrong record.
        removeCachedFile(checksumFile());
        return std::pair(*digest, std::string("X-Checksum-SHA1 header"));
      }
    }
    if (!artifact.withChecksum) return std::nullopt;
    Artifact sum{artifact.url + ".sha1", artifact.changing, artifact.authentication, false};
    sum.repository = artifact.repository;
    sum.isChecksum = true;
    FileResult sumFile = cache.file(sum);
    if (!std::holds_alternative<fs::path>(sumFile)) return std::nullopt;
    const fs::path& path = std::get<fs::path>(sumFile);
    return std::pair(readChecksumFile(path).value_or("(none)"), path.string());
  }

  // A disk that refuses the file is not worth another attempt.
  ArtifactError cannotWrite(const std::string& reason) const {
    return {Kind::Download, "download error: could not write " + PartFile(local).path().string() + " (" + reason +
                                ") while downloading " + artifact.url};
  }

  // One attempt: the outcome, and whether another attempt may help. An
  // unfinished earlier download of a file that does not change goes on from
  // where it stopped when the server sends just the rest; whatever it sends,
  // the whole file is checked.
  std::pair<FileResult, RemoteOutcome> attempt() {
    removeAuxiliaryFiles(local);
    PartFile body(local);
    std::optional<PartFile::Unfinished> resumed = artifact.changing ? std::nullopt : body.unfinished();
    bool restart = false;
    RemoteOutcome outcome = transfer(body, resumed, restart);
    bool closed = body.close();
    if (!closed || body.failure()) {
      body.remove();
      return {cannotWrite(body.failure().value_or("write failed")), {}};
    }
    if (restart) {
      body.remove();
      outcome.retryable = true;
      return {
          ArtifactError{Kind::Download, "download error: " + artifact.url + " was sent from another byte than the " +
                                            std::to_string(resumed->size) + " asked for"},
          outcome};
    }
    if (!outcome.response) {
      // The file is now shorter than the part: it has changed, and is taken whole.
      if (resumed && outcome.status == 416) {
        body.remove();
        outcome.retryable = true;
        return {ArtifactError{Kind::Download, "download error: " + artifact.url + " ends before byte " +
                                                  std::to_string(resumed->size) + ", where the download stopped"},
                outcome};
      }
      // A transfer that broke, or a server error, leaves the part for the next attempt to go on from.
      if (outcome.error->kind != Kind::Download) body.remove();
      return {*outcome.error, outcome};
    }
    return verified(body, std::move(outcome));
  }

  // The request, its body into `body`: appended to what `resumed` holds when
  // the server sends the rest, else from the start; `restart` when it sent a
  // part that does not follow on.
  RemoteOutcome transfer(PartFile& body, const std::optional<PartFile::Unfinished>& resumed, bool& restart) {
    int64_t offset = resumed ? resumed->size : 0;  // where this transfer's bytes go
    bool started = false;
    auto start = [&](const HttpResponse& r) {
      started = true;
      bool append = resumed && r.status == 206 && !r.encoded() &&
                    continuesAt(r.header("content-range"), resumed->size, resumed->total);
      if (r.status == 206 && !append) {
        restart = true;
        return false;
      }
      if (!append) offset = 0;
      // The length of an encoded body is not the file's: no total, so no later resume.
      std::optional<int64_t> total =
          r.encoded() ? std::nullopt : announcedTotal(r.status, r.header("content-length"), r.header("content-range"));
      return body.open(append, total);
    };
    ProgressLogger& logger = cache.logger();
    const std::string& url = artifact.url;
    RemoteOutcome outcome = remoteRequest(
        cache.settings_, url, authentication, false, [&](const char* d, size_t n) { return body.write(d, n); },
        [&](int64_t received, int64_t total) {
          logger.progress(url, cappedSum(offset, received), total ? cappedSum(offset, total) : 0);
        },
        resumed ? std::optional<int64_t>(resumed->size) : std::nullopt, start);
    if (outcome.response && !started) start(*outcome.response);  // an empty body
    return outcome;
  }

  // A whole body, kept as the file when its length, checksum and content
  // pass.
  std::pair<FileResult, RemoteOutcome> verified(PartFile& body, RemoteOutcome outcome) {
    const HttpResponse& response = *outcome.response;
    if (response.contentLength && *response.contentLength != body.written()) {
      body.remove();
      outcome.retryable = true;
      return {ArtifactError{Kind::Download, "download error: got " + std::to_string(body.written()) + " of " +
                                                std::to_string(*response.contentLength) + " bytes of " + artifact.url},
              outcome};
    }
    std::string got = body.sha1();
    auto expected = expectedSha1(response);
    if (expected && !sameDigest(expected->first, got)) {
      discard();
      outcome.retryable = true;
      return {
          ArtifactError{Kind::WrongChecksum, "wrong checksum: " + local.string() + " (expected SHA-1 " +
                                                 expected->first + " in " + expected->second + ", got " + got + ")"},
          outcome};
    }
    if (artifact.zipArchive && !startsLikeZip(body.path())) {
      body.remove();
      return {ArtifactError{Kind::Refused, "not a zip archive: " + artifact.url + " (not kept)"}, outcome};
    }
    if (artifact.refuse) {
      if (std::optional<std::string> reason = artifact.refuse(body.path())) {
        body.remove();
        return {ArtifactError{Kind::Refused, *reason + " (downloaded, not kept as " + local.string() + ")"}, outcome};
      }
    }
    keep(body, response, expected ? &got : nullptr);
    return {local, outcome};
  }

  // Puts the body in its place with what a later run checks it by; `sha1`,
  // when the download was checked against one.
  void keep(PartFile& body, const HttpResponse& response, const std::string* sha1) {
    if (auto header = response.header("x-checksum-sha1")) std::ofstream(auxiliaryFile(local, "sha1")) << *header;
    body.finish(local);
    if (response.lastModified) setModified(local, *response.lastModified);
    if (sha1) memoiseSha1(local, *sha1);  // what a cache hit checks the file against
    touch(hiddenSibling(local, ".checked"));
    removeQuietly(hiddenSibling(local, ".error"));
  }

  FileResult run() {
    const CacheSettings& settings = cache.settings_;
    auto delay = settings.backoffInitialDelay;
    FileResult result = ArtifactError{Kind::Download, "download error: no attempt made for " + artifact.url};
    for (int tried = 1; tried <= settings.attempts; ++tried) {
      auto [outcome, remote] = attempt();
      result = outcome;
      if (std::holds_alternative<fs::path>(result) || !remote.retryable || tried == settings.attempts) break;
      auto wait = remote.retryAfter ? std::min(*remote.retryAfter, settings.maxRetryAfter) : delay;
      std::this_thread::sleep_for(wait);
      delay = std::chrono::milliseconds(
          static_cast<int64_t>(static_cast<double>(delay.count()) * settings.backoffMultiplier));
    }
    return result;
  }
};

FileResult FileCache::fetch(const Artifact& artifact, const fs::path& local, bool force) {
  fs::create_directories(local.parent_path());
  platform::CacheLock lock = lockOrWatch(*logger_, artifact.url, local);
  // Another thread or process may have fetched it while we waited.
  if (!force && isFile(local)) {
    lock.releaseAndDelete();
    return local;
  }
  Download download{*this, artifact, local, authenticationFor(artifact)};
  logger_->downloading(artifact.url);
  FileResult result = ArtifactError{Kind::Download, ""};
  try {
    result = download.run();
  } catch (...) {
    PartFile(local).remove();
    logger_->downloaded(artifact.url, false);
    lock.releaseAndDelete();
    throw;
  }
  bool success = std::holds_alternative<fs::path>(result);
  if (!success && artifact.isChecksum && std::get<ArtifactError>(result).notFound())
    logger_->checksumMissing(artifact.url, repositoryOf(artifact));
  else
    logger_->downloaded(artifact.url, success);
  if (!success && std::get<ArtifactError>(result).notFound() && (artifact.changing || artifact.rememberAbsence))
    touch(hiddenSibling(local, ".error"));
  lock.releaseAndDelete();
  return result;
}

std::vector<FileResult> FileCache::files(const std::vector<Artifact>& artifacts) {
  std::vector<FileResult> results(artifacts.size(), FileResult(ArtifactError{Kind::Download, ""}));
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < artifacts.size(); i = next++) results[i] = file(artifacts[i]);
  };
  size_t threads = std::min(artifacts.size(), static_cast<size_t>(settings_.parallelDownloads));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  return results;
}

}  // namespace resolver
