/*
 * Appends timestamped messages to a file and folds repeated runs of them into a count. A message
 * given to append continues the cycle being counted, starts one by matching an entry of recent_,
 * or is written and remembered. While a cycle is open nothing is written and recent_ stays
 * unchanged, so positions counted from its end remain valid. breakCycle settles what is held back
 * before a differing message is handled, which keeps the records in order.
 */
#include "zelk/launcher/LauncherLog.hpp"

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"
#include "zelk/api/PathRef.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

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
  if (!out_) open();
  // size_ is a cheap first test; only at the limit is the file asked for its current size. The
  // check comes before the append, so the last record can carry a file past the limit.
  if (size_ >= kRotateBytes && (size_ = out_->size()) >= kRotateBytes) {
    std::error_code ignored;  // another launcher may have moved it already
    fs::rename(file_, fs::path(file_.string() + ".1"), ignored);
    // The open file is the one just renamed, so it is let go and open() starts from the path
    // again.
    out_.reset();
    open();
  }
  std::string record = stamp() + " " + message + "\n";
  out_->append(record);
  size_ += record.size();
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
    throw lang::IOException(api::PathRef::toAbsString(file_) + " (cannot open the launcher log)");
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
