#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Files.hpp"

namespace zelk::launcher {

// The launcher log `<out>/zelk-launcher/log`: one record per message, the UTC
// time ("yyyy-MM-dd'T'HH:mm:ss'Z'"), a blank, the message and a line break.
// The folders are created and the file opened on the first record; the file
// stays open for the records that follow.
//
// A launcher that keeps failing to reach a daemon writes the same lines over
// and over: a message (or a cycle of up to kLongestCycle messages) that
// repeats what was just written is held back and counted, and written as one
// line "... repeated N times" (or "... the last K lines repeated N times")
// when something else comes or the log is flushed. Once the file passes
// kRotateBytes it is moved to `log.1` (replacing an older one) and started
// afresh, so the log stays bounded; a message longer than kLongestMessage
// keeps its first and last lines only.
//
// Several launchers may write the log at once, and it may be deleted while
// they run: before each record the path is looked at, and when it no longer
// names the open file (another launcher moved it, or it was deleted) the
// path is opened afresh. Only a launcher whose open file the path still
// names moves it.
class LauncherLog {
 public:
  explicit LauncherLog(std::filesystem::path file) : file_(std::move(file)) {}
  LauncherLog(const LauncherLog&) = delete;
  LauncherLog& operator=(const LauncherLog&) = delete;
  ~LauncherLog();  // flushes, ignoring failures

  const std::filesystem::path& file() const { return file_; }

  // Throws zelk::lang::IOException when the folders or the file cannot be made or written.
  void append(const std::string& message);
  // Writes what is held back.
  void flush();

  static constexpr std::uint64_t kRotateBytes = 4u << 20;
  static constexpr size_t kLongestMessage = kRotateBytes / 2;
  static constexpr size_t kLongestCycle = 16;

 private:
  void breakCycle();
  void writeRecord(const std::string& message);
  void rotate();
  void remember(const std::string& message);
  const std::string& stamp();
  void open();

  std::filesystem::path file_;
  std::optional<platform::AppendFile> out_;
  std::uint64_t size_ = 0;          // of the file when last looked at
  std::deque<std::string> recent_;  // the last messages written, oldest first
  size_t period_ = 0;               // the length of the cycle being counted, 0 for none
  size_t matched_ = 0;              // the messages of the current cycle seen so far
  std::uint64_t repeats_ = 0;       // the whole cycles held back
  std::time_t stampSecond_ = -1;
  std::string stamp_;
};

}  // namespace zelk::launcher
