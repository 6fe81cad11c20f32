#include "zelk/client/lock/PidLock.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Files.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/LockFile.hpp"
#include "platform/Process.hpp"
#include "zelk/api/PathRef.hpp"

namespace fs = std::filesystem;

namespace zelk::client::lock {

namespace {

std::optional<std::int64_t> startMillisOf(std::int64_t pid) {
  auto start = platform::processStartMillis(static_cast<int>(pid));
  if (!start || *start < 1) return std::nullopt;  // below 1: the system reports none
  return start;
}

// Creates the file only when it does not exist yet and writes the text into
// it. False when the file exists already. A file that could not be written
// whole is removed: a half-written lock would read as a stale one.
bool writeNewFile(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) {
    if (errno == EEXIST) return false;
    throw lang::IOException(path.string() + " (" + std::strerror(errno) + ")");
  }
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  if (written) error = errno;
  std::error_code ignored;
  fs::remove(path, ignored);
  throw lang::IOException(path.string() + " (" + std::strerror(error) + ")");
}

// The same, but the file appears with its whole text at once: a file created
// empty and written afterwards would be read, in between, as a malformed and
// so stale lock by another launcher, which would remove it and take the lock
// as well. Written beside the lock and linked into place; where the file
// system has no hard links, created in place.
bool publishNewFile(const fs::path& path, const std::string& text) {
  fs::path staged = path;
  staged += "." + std::to_string(platform::currentPid()) + ".tmp";
  std::error_code error;
  fs::remove(staged, error);
  if (!writeNewFile(staged, text)) return writeNewFile(path, text);
  fs::create_hard_link(staged, path, error);
  std::error_code ignored;
  fs::remove(staged, ignored);
  if (!error) return true;
  if (error == std::errc::file_exists) return false;
  return writeNewFile(path, text);
}

void createParentFolders(const fs::path& path) {
  try {
    fs::create_directories(path.parent_path());
  } catch (const fs::filesystem_error& e) {
    throw lang::IOException(e.path1().string() + " (" + e.code().message() + ")");
  }
}

// PID locks are made for file systems that may have no record locks, so the
// guard is a help, not a need: where it cannot be taken, the lock is taken
// without it.
std::optional<platform::LockFile> lockedGuard(const fs::path& path) {
  try {
    std::optional<platform::LockFile> guard(std::in_place, path);
    guard->lock();
    return guard;
  } catch (const lang::IOException&) {
    return std::nullopt;
  }
}

}  // namespace

PidLock::PidLock(const fs::path& path)
    : lockPathNio_(api::PathRef::toAbsNioPath(path)), lockPath_(lockPathNio_), pid_(platform::currentPid()) {}

std::int64_t PidLock::startTime() {
  static const std::optional<std::int64_t> start = startMillisOf(platform::currentPid());
  if (!start) throw lang::IllegalStateException("The start time of this process is not available");
  return *start;
}

std::string PidLock::createLockContent() const { return std::to_string(pid_) + ":" + std::to_string(startTime()); }

std::optional<PidLock::LockInfo> PidLock::readLockInfo() const {
  std::error_code error;
  if (!fs::exists(lockPath_, error)) return std::nullopt;
  std::optional<std::string> text = toolbox::readWholeFile(lockPath_);
  if (!text) return std::nullopt;
  std::vector<std::string_view> pieces =
      toolbox::splitDroppingTrailingEmpties(toolbox::trimControlAndSpace(*text), ':');
  if (pieces.size() < 2) return std::nullopt;
  auto pid = toolbox::parseInt64(pieces[0]);
  auto start = toolbox::parseInt64(pieces[1]);
  if (!pid || !start) return std::nullopt;
  return LockInfo{*pid, *start};
}

bool PidLock::isHeldByLiveProcess(const LockInfo& info) {
  if (info.pid <= 0 || info.pid > std::numeric_limits<int>::max()) return false;
  platform::ProcessStatus status = platform::processStatus(static_cast<int>(info.pid));
  if (!status.alive) return false;
  if (!status.startMillis || *status.startMillis < 1) return true;  // below 1: the system reports none
  return *status.startMillis == info.startTime;
}

bool PidLock::isLockValid() const {
  auto info = readLockInfo();
  return info && isHeldByLiveProcess(*info);
}

std::unique_ptr<TryLocked> PidLock::tryLock() {
  std::string content = createLockContent();
  createParentFolders(lockPathNio_);
  // Two launchers that both find the lock stale would otherwise both remove
  // the file and create their own, the later one removing the lock that the
  // earlier one had just taken. A record lock on a side file makes the check,
  // the removal and the creation one step; the side file stays, so no one
  // can lock a file that is about to vanish.
  fs::path guardPath = lockPathNio_;
  guardPath += ".guard";
  std::optional<platform::LockFile> guard = lockedGuard(guardPath);
  if (isLockValid()) return std::make_unique<PidTryLocked>(std::nullopt, content, false);
  std::error_code ignored;
  fs::remove(lockPathNio_, ignored);
  if (!publishNewFile(lockPathNio_, content)) return std::make_unique<PidTryLocked>(std::nullopt, content, false);
  return std::make_unique<PidTryLocked>(lockPath_, content, true);
}

std::unique_ptr<Locked> PidLock::lock() {
  for (;;) {
    std::unique_ptr<TryLocked> attempt = tryLock();
    if (attempt->isLocked()) return attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string PidLock::toString() const {
  return "PidLock{@" + identityHash(this) + ", path='" + lockPath_.string() + "'}";
}

void PidLock::deleteIfOwned(const fs::path& path, const std::string& content) {
  std::error_code error;
  if (!fs::exists(path, error)) return;
  std::optional<std::string> text = toolbox::readWholeFile(path);
  if (!text || toolbox::trimControlAndSpace(*text) != content) return;
  fs::remove(path, error);
}

void PidTryLocked::release() {
  if (locked_ && lockPath_) PidLock::deleteIfOwned(*lockPath_, content_);
}

}  // namespace zelk::client::lock
