#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/System.hpp"

namespace resolver {

// What the file cache reports while it works. Calls may come from several
// download threads at once.
class ProgressLogger {
 public:
  virtual ~ProgressLogger() = default;
  virtual void downloading(const std::string& url) { (void)url; }
  virtual void progress(const std::string& url, int64_t received, int64_t total) {
    (void)url, (void)received, (void)total;
  }
  virtual void downloaded(const std::string& url, bool success) { (void)url, (void)success; }
  // Starts showing a download that another process (or thread) does, while
  // this one waits for it: its progress follows, and `downloaded` ends it.
  virtual void watching(const std::string& url) { (void)url; }
  // Ends the download of the checksum file `url`, which `repository` (a root
  // URL) does not have: its file is used unverified. The displays say so once
  // per repository, not as a failure.
  virtual void checksumMissing(const std::string& url, const std::string& repository) { (void)url, (void)repository; }
  virtual void checking(const std::string& url) { (void)url; }
  virtual void checked(const std::string& url, bool success) { (void)url, (void)success; }
  // Ends the display: whatever is still drawn is finished.
  virtual void stop() {}
};

// Formats a byte count the way the display shows it: "123B", "2.4 MiB".
std::string formatBytes(int64_t bytes);

// One progress line: "  42.0% [####      ] 2.4 MiB (1.1 MiB / s)", or with an
// unknown total "       [          ] 2.4 MiB". A rate of 0 is left out. The
// bar of a download that another process does is drawn with '.'.
std::string formatStatus(int64_t received, int64_t total, double bytesPerSecond, char fill = '#');

// The display on standard error: bars redrawn in place on a terminal, plain
// "Downloading <url>" / "Downloaded <url>" lines otherwise (also when CI,
// INSIDE_EMACS or COURSIER_NO_TERM is set, or COURSIER_PROGRESS is false).
// Nothing is written until a download starts.
std::unique_ptr<ProgressLogger> refreshLogger(const platform::Environment& env);

// The terminal display writing to `out`, `columns` wide (0: ask the terminal of
// standard error on each redraw).
std::unique_ptr<ProgressLogger> terminalLogger(std::ostream& out, int columns);
// The plain-lines display writing to `out`.
std::unique_ptr<ProgressLogger> plainLogger(std::ostream& out);

}  // namespace resolver
