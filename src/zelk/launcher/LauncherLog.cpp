#include "zelk/launcher/LauncherLog.hpp"

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"
#include "zelk/api/PathRef.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

// Where a cut at `at` keeps whole UTF-8 characters: before a continuation byte
// at most three steps back.
size_t characterStart(const std::string& text, size_t at) {
  for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++back) --at;
  return at;
}

// A message past kLongestMessage keeps its first and last lines, up to half of
// that each (a failure report: the failure and its root cause), and says how
// much it left out between them.
std::string shortened(const std::string& message) {
  constexpr size_t kHalf = LauncherLog::kLongestMessage / 2;
  if (message.size() <= LauncherLog::kLongestMessage) return message;
  size_t headEnd = message.rfind('\n', kHalf - 1);
  headEnd = headEnd == std::string::npos ? characterStart(message, kHalf) : headEnd + 1;
  size_t tailStart = message.find('\n', message.size() - kHalf);
  if (tailStart == std::string::npos || tailStart + 1 == message.size())
    tailStart = characterStart(message, message.size() - kHalf);
  else
    ++tailStart;
  std::string head = message.substr(0, headEnd);
  if (!head.ends_with('\n')) head += '\n';
  return head + fmt::format("... {} bytes left out\n", tailStart - headEnd) + message.substr(tailStart);
}

}  // namespace

LauncherLog::~LauncherLog() {
  try {
    flush();
  } catch (...) {
  }
}

void LauncherLog::append(const std::string& message) {
  if (period_ > 0) {
    if (message == recent_[recent_.size() - period_ + matched_]) {
      if (++matched_ == period_) {
        matched_ = 0;
        ++repeats_;
      }
      return;
    }
    breakCycle();
  }
  // The nearest match wins, so the shortest cycle is chosen. After A, B another A sets period_ to
  // 2 and matched_ to 1; a following B completes the cycle, so matched_ returns to 0 and repeats_
  // becomes 1.
  for (size_t back = 1; back <= recent_.size(); ++back) {
    if (recent_[recent_.size() - back] != message) continue;
    period_ = back;
    matched_ = 1;
    if (matched_ == period_) {
      matched_ = 0;
      repeats_ = 1;
    }
    return;
  }
  writeRecord(message);
  remember(message);
}

void LauncherLog::flush() { breakCycle(); }

// Writes the count of the whole cycles held back, then the messages of the
// cycle that came after them.
void LauncherLog::breakCycle() {
  if (period_ == 0) return;
  // Copied first, because clearing or extending recent_ below would drop or shift these entries.
  std::vector<std::string> started(recent_.end() - static_cast<std::ptrdiff_t>(period_),
                                   recent_.end() - static_cast<std::ptrdiff_t>(period_ - matched_));
  std::uint64_t repeats = repeats_;
  size_t period = period_;
  period_ = matched_ = 0;
  repeats_ = 0;
  if (repeats > 0) {
    std::string count = fmt::format("repeated {} times", repeats);
    writeRecord(period == 1 ? "... " + count : fmt::format("... the last {} lines {}", period, count));
    recent_.clear();  // a cycle starts afresh after its count
  }
  for (const std::string& message : started) {
    writeRecord(message);
    remember(message);
  }
}

void LauncherLog::writeRecord(const std::string& message) {
  if (!out_) {
    open();
  } else if (std::optional<std::uint64_t> size = out_->sizeWhileNamed()) {
    size_ = *size;
  } else {
    out_.reset();
    open();
  }
  if (size_ >= kRotateBytes) rotate();
  std::string record = stamp() + " " + shortened(message) + "\n";
  out_->append(record);
}

// Two launchers that hold the same file may both find it past the bound: the
// lock lets one move it, and the other then finds the path naming the fresh
// file, which it must not move over the one just kept.
void LauncherLog::rotate() {
  out_->lock();  // refused: rotate all the same
  if (out_->sizeWhileNamed()) {
    std::error_code ignored;
    fs::rename(file_, fs::path(file_.string() + ".1"), ignored);
  }
  out_.reset();  // ends the lock
  open();
}

void LauncherLog::remember(const std::string& message) {
  recent_.push_back(message);
  if (recent_.size() > kLongestCycle) recent_.pop_front();
}

void LauncherLog::open() {
  std::error_code error;
  fs::create_directories(file_.parent_path(), error);
  if (error) lang::throwFileError(file_.parent_path(), error);
  try {
    out_.emplace(platform::AppendFile::open(file_));
  } catch (const lang::IOException&) {
    throw lang::IOException(api::PathRef::toAbsString(file_) + " (cannot open the launcher log)",
                            lang::Thrown::current());
  }
  size_ = out_->size();
}

// Made from the clock's own count of days and seconds: no time zone is
// looked up, and a second's text is made once.
const std::string& LauncherLog::stamp() {
  using namespace std::chrono;
  auto now = time_point_cast<seconds>(system_clock::now());
  std::time_t second = system_clock::to_time_t(now);
  if (second == stampSecond_) return stamp_;
  auto day = floor<days>(now);
  year_month_day date{day};
  hh_mm_ss time{now - day};
  stamp_ = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
  stampSecond_ = second;
  return stamp_;
}

}  // namespace zelk::launcher
