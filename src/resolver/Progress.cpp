/*
 * Shows downloads on a stream, either as bars redrawn in place or as plain lines for logs. Callers
 * report events by URL; the shared base class records them in a map under one mutex and passes
 * them to the display through virtual hooks. A background thread, started by the first download,
 * ticks periodically so that the display can show progress that was only recorded. stop ends that
 * thread before the display's last output. refreshLogger picks the display from the terminal and
 * the environment.
 */
#include "resolver/Progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "platform/StandardStreams.hpp"
#include "platform/Terminal.hpp"

namespace resolver {

using Clock = std::chrono::steady_clock;

// Steps of 1024 with one decimal: 1023 gives "1023B" and 1536 gives "1.5 KiB". The loop stops at
// the last unit.
std::string formatBytes(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + "B";
  static const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 5) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// For 512 of 2048 bytes at no known rate, with '#' as fill, the result is " 25.0% [##        ]
// 512B": the bar has ten cells and rounds down.
std::string formatStatus(int64_t received, int64_t total, double bytesPerSecond, char fill) {
  std::string line;
  if (total > 0) {
    // Capped because more bytes than announced may arrive; above 1 the count of blank cells, 10 -
    // decile, could turn negative.
    double fraction = std::min(1.0, static_cast<double>(received) / static_cast<double>(total));
    char pct[16];
    std::snprintf(pct, sizeof pct, "%5.1f%%", 100 * fraction);
    int decile = static_cast<int>(fraction * 10);
    line = std::string(pct) + " [" + std::string(decile, fill) + std::string(10 - decile, ' ') + "] ";
  } else {
    // Seven blanks take the place of the percentage and the space after it, so bars with and
    // without a total line up.
    line = std::string(7, ' ') + "[" + std::string(10, ' ') + "] ";
  }
  line += formatBytes(received);
  if (bytesPerSecond > 0) line += " (" + formatBytes(static_cast<int64_t>(bytesPerSecond)) + " / s)";
  return line;
}

namespace {

// What is known of one download. A total of 0 means that the size is unknown.
struct Entry {
  int64_t received = 0;
  int64_t total = 0;
  Clock::time_point started = Clock::now();
  bool watched = false;  // another process downloads it
};

// Shared by both displays: the downloads in progress, and a thread that wakes
// up periodically while there are any.
class RefreshingLogger : public ProgressLogger {
 public:
  RefreshingLogger(std::ostream& out, std::chrono::milliseconds period) : out_(out), period_(period) {}
  // Each display stops in its own destructor: once that has run, its state
  // is gone and its onStop can no longer be reached.
  ~RefreshingLogger() override = default;

  void downloading(const std::string& url) override { start(url, false); }
  void watching(const std::string& url) override { start(url, true); }
  // Only records the numbers; the next tick shows them. Reports for a URL that is not active are
  // dropped.
  void progress(const std::string& url, int64_t received, int64_t total) override {
    std::lock_guard lock(mutex_);
    auto it = active_.find(url);
    if (it == active_.end()) return;
    it->second.received = received;
    // A report without a total does not erase one already known.
    if (total > 0) it->second.total = total;
  }
  void downloaded(const std::string& url, bool success) override {
    std::lock_guard lock(mutex_);
    auto it = active_.find(url);
    if (it == active_.end()) return;
    // Copied because erasing invalidates the iterator, and the entry has to be out of the map
    // before onDone runs.
    Entry entry = it->second;
    active_.erase(it);
    onDone(url, entry, success);
  }
  void checksumMissing(const std::string& url, const std::string& repository) override {
    std::lock_guard lock(mutex_);
    // Taken out without onDone, so a missing checksum file is not shown as a failed download.
    active_.erase(url);
    // insert tells whether the repository is new, which limits the note to one for each
    // repository.
    if (!unverified_.insert(repository).second) return;
    onNote("No checksum files in " + repository + " (" + url + " is missing): its files are used unverified");
  }
  void checking(const std::string& url) override {
    std::lock_guard lock(mutex_);
    onCheck(url, std::nullopt);
  }
  void checked(const std::string& url, bool success) override {
    std::lock_guard lock(mutex_);
    onCheck(url, success);
  }
  void stop() override {
    {
      std::lock_guard lock(mutex_);
      // Makes a repeated stop harmless, such as an explicit call followed by the one in the
      // destructor.
      if (!running_) return;
      running_ = false;
    }
    wake_.notify_all();
    // Joined with the mutex released: the thread needs it to return from its wait, so holding it
    // here would block both forever.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    onStop();
  }

 protected:
  // The hooks run with mutex_ held, so they may use active_ and out_ freely but must not call the
  // public methods, which would lock the same mutex again.
  virtual void onStart(const std::string& url) = 0;
  virtual void onDone(const std::string& url, const Entry& entry, bool success) = 0;
  virtual void onTick() = 0;
  virtual void onStop() {}
  // A line that says something about a whole repository.
  virtual void onNote(const std::string& line) = 0;
  // An update check started (no outcome yet) or ended.
  virtual void onCheck(const std::string& url, std::optional<bool> outcome) { (void)url, (void)outcome; }

  std::ostream& out_;
  std::map<std::string, Entry> active_;

 private:
  void start(const std::string& url, bool watched) {
    std::lock_guard lock(mutex_);
    // Keeps the existing entry, with its start time and byte count.
    if (watched && active_.count(url)) return;  // another thread's download, shown already
    Entry entry;
    entry.watched = watched;
    active_[url] = entry;
    onStart(url);
    startThread();
  }
  void startThread() {
    // After stop has cleared running_, the old thread stays joinable until it is joined. Assigning
    // a new thread over it in that gap would terminate the program.
    if (running_ || thread_.joinable()) return;
    running_ = true;
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (running_) {
        // The mutex is free during the wait, which lets the events in. An early wake-up merely
        // brings a tick forward.
        wake_.wait_for(lock, period_);
        // Checked again because stop may have ended the wait; the last drawing is then left to
        // onStop.
        if (running_) onTick();
      }
    });
  }

  std::chrono::milliseconds period_;
  std::set<std::string> unverified_;  // the repositories said to lack checksums
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool running_ = false;
};

// Draws two rows for each ongoing download and redraws them in place. Finished downloads and notes
// are queued by the hooks and printed once above the bars by the next redraw. Update checks show
// nothing, since onCheck is not overridden.
class TerminalLogger final : public RefreshingLogger {
 public:
  TerminalLogger(std::ostream& out, int columns)
      : RefreshingLogger(out, std::chrono::milliseconds(50)), columns_(columns) {}
  ~TerminalLogger() override { stop(); }

 protected:
  void onStart(const std::string&) override {}
  void onDone(const std::string& url, const Entry& entry, bool success) override {
    // Failed downloads and checksum files simply vanish from the bars.
    if (success && !isChecksum(url)) finished_.push_back({url, entry});
  }
  void onTick() override { redraw(); }
  void onNote(const std::string& line) override { notes_.push_back(line); }
  void onStop() override {
    // Prints what was queued since the last tick before the bars go.
    redraw();
    if (drawn_ > 0) {
      // The bars of downloads still shown are cleared away.
      out_ << "\033[" << drawn_ << "A";
      // Each row is erased on the way down; the cursor then returns to where the bars began, so
      // later output leaves no gap.
      for (int i = 0; i < drawn_; ++i) out_ << "\033[2K\n";
      out_ << "\033[" << drawn_ << "A" << std::flush;
      drawn_ = 0;
    }
  }

 private:
  static bool isChecksum(const std::string& url) {
    for (const char* suffix : {".sha1", ".sha256", ".md5"}) {
      std::string s(suffix);
      if (url.size() >= s.size() && url.compare(url.size() - s.size(), s.size(), s) == 0) return true;
    }
    // URLs ending in "/" are treated like checksums and leave no finished line.
    return !url.empty() && url.back() == '/';
  }

  int width() const {
    // With no fixed number of columns the terminal is asked each time, so a resized window is
    // followed.
    int columns = columns_ > 0 ? columns_ : platform::terminalColumns(STDERR_FILENO);
    return columns > 0 ? columns : 80;
  }

  std::string fit(const std::string& text) const {
    // Stays one column short of the width so that a row does not wrap: redraw moves the cursor by
    // counting one row for each line. At 80 columns, a longer text keeps 78 bytes and gets the
    // ellipsis, three bytes but one column.
    size_t w = static_cast<size_t>(std::max(4, width() - 1));
    return text.size() <= w ? text : text.substr(0, w - 1) + "\xE2\x80\xA6";
  }

  std::vector<std::string> lines(const std::string& url, const Entry& entry) const {
    double seconds = std::chrono::duration<double>(Clock::now() - entry.started).count();
    // No rate in the first moments, when dividing by a tiny time would give absurd speeds.
    double rate = seconds > 0.05 ? static_cast<double>(entry.received) / seconds : 0;
    return {fit(url), fit("  " + formatStatus(entry.received, entry.total, rate, entry.watched ? '.' : '#'))};
  }

  // Writes notes, then finished downloads, then ongoing ones over the old bars. Only the ongoing
  // rows count in drawn_, so the rest scrolls up for good. With three bars (6 rows) of which one
  // finishes, 2 + 4 rows are written and drawn_ becomes 4.
  void redraw() {
    std::vector<std::string> output;
    // Notes stay whole (the terminal wraps them): they scroll away and are never redrawn.
    for (const std::string& note : notes_) output.push_back(note);
    notes_.clear();
    std::sort(finished_.begin(), finished_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [url, entry] : finished_) {
      Entry done = entry;
      // The last progress report may have come before the end, so a finished download is shown as
      // full.
      if (done.total > 0) done.received = done.total;
      for (auto& l : lines(url, done)) output.push_back(l);
    }
    finished_.clear();
    std::vector<std::pair<std::string, Entry>> ongoing(active_.begin(), active_.end());
    // An unknown total counts as 0, behind the downloads under way. The stable sort keeps equal
    // ones in URL order, so that they do not swap places between ticks.
    auto fraction = [](const Entry& e) { return e.total > 0 ? static_cast<double>(e.received) / e.total : 0.0; };
    std::stable_sort(ongoing.begin(), ongoing.end(),
                     [&](const auto& a, const auto& b) { return fraction(a.second) > fraction(b.second); });
    size_t scrolled = output.size();
    for (const auto& [url, entry] : ongoing)
      for (auto& l : lines(url, entry)) output.push_back(l);
    if (output.empty() && drawn_ == 0) return;
    // Guarded because terminals take a count of 0 as 1 and would move up a row.
    if (drawn_ > 0) out_ << "\033[" << drawn_ << "A";
    for (const auto& l : output) out_ << "\033[2K" << l << "\n";
    int shown = static_cast<int>(output.size());
    // When there are fewer rows than before, the leftover ones are blanked and the cursor goes
    // back up to just below the last row written.
    for (int i = shown; i < drawn_; ++i) out_ << "\033[2K\n";
    if (drawn_ > shown) out_ << "\033[" << (drawn_ - shown) << "A";
    drawn_ = static_cast<int>(output.size() - scrolled);
    out_ << std::flush;
  }

  int columns_;
  int drawn_ = 0;  // lines of ongoing downloads below which the cursor sits
  std::vector<std::pair<std::string, Entry>> finished_;
  std::vector<std::string> notes_;
};

// Writes whole lines and never moves the cursor, which suits logs and pipes. Each message resets
// lastMessage_, so the summary of ongoing downloads appears only after a quiet spell.
class PlainLogger final : public RefreshingLogger {
 public:
  explicit PlainLogger(std::ostream& out) : RefreshingLogger(out, std::chrono::milliseconds(1000)) {}
  ~PlainLogger() override { stop(); }

 protected:
  void onStart(const std::string& url) override {
    // The prefix is looked up in active_, which works because start stores the entry before
    // calling onStart. onDone has to use the entry it is given instead.
    out_ << watchedPrefix(url) << "Downloading " << url << "\n" << std::flush;
    lastMessage_ = Clock::now();
  }
  void onDone(const std::string& url, const Entry& entry, bool success) override {
    out_ << (entry.watched ? "(watching) " : "") << (success ? "Downloaded " : "Failed to download ") << url << "\n"
         << std::flush;
    lastMessage_ = Clock::now();
  }
  void onCheck(const std::string& url, std::optional<bool> outcome) override {
    const char* verb = !outcome ? "Checking " : *outcome ? "Checked " : "Failed to check ";
    out_ << verb << url << "\n" << std::flush;
    lastMessage_ = Clock::now();
  }
  void onNote(const std::string& line) override {
    out_ << line << "\n" << std::flush;
    lastMessage_ = Clock::now();
  }
  void onTick() override {
    // Ticks come each second, but the summary waits for five seconds without a message.
    if (active_.empty() || Clock::now() - lastMessage_ < std::chrono::seconds(5)) return;
    out_ << "Still downloading:\n";
    for (const auto& [url, entry] : active_) {
      out_ << (entry.watched ? "(watching) " : "");
      // Stays empty while the total is unknown; otherwise 512 of 2048 shows as "(25.00 %, 512 /
      // 2048)".
      char pct[32] = "";
      if (entry.total > 0)
        std::snprintf(pct, sizeof pct, "%.2f %%, ", 100.0 * static_cast<double>(entry.received) / entry.total);
      out_ << url << " (" << pct << entry.received << " / " << entry.total << ")\n";
    }
    out_ << "\n" << std::flush;
    lastMessage_ = Clock::now();
  }

 private:
  const char* watchedPrefix(const std::string& url) const {
    auto it = active_.find(url);
    return it != active_.end() && it->second.watched ? "(watching) " : "";
  }

  Clock::time_point lastMessage_ = Clock::now();
};

// Being set is enough, whatever the value: "CI=false" disables too.
bool disabledBy(const platform::Environment& env, const char* name) { return env.count(name) > 0; }

// The order gives the precedence: COURSIER_PROGRESS cannot bring bars to a stream that is no
// terminal, to Emacs or to CI, but "true" does override COURSIER_NO_TERM. Other values are
// ignored.
bool fancyOutput(const platform::Environment& env) {
  if (!platform::isTerminal(STDERR_FILENO)) return false;
  if (disabledBy(env, "INSIDE_EMACS") || disabledBy(env, "CI")) return false;
  if (auto it = env.find("COURSIER_PROGRESS"); it != env.end()) {
    const std::string& v = it->second;
    if (v == "false" || v == "disable" || v == "0") return false;
    if (v == "true" || v == "enable" || v == "1") return true;
  }
  return !disabledBy(env, "COURSIER_NO_TERM");
}

}  // namespace

std::unique_ptr<ProgressLogger> terminalLogger(std::ostream& out, int columns) {
  return std::make_unique<TerminalLogger>(out, columns);
}

std::unique_ptr<ProgressLogger> plainLogger(std::ostream& out) { return std::make_unique<PlainLogger>(out); }

std::unique_ptr<ProgressLogger> refreshLogger(const platform::Environment& env) {
  // Standard error is also the stream that fancyOutput tested, and 0 columns lets the logger ask
  // the terminal for its width.
  if (fancyOutput(env)) return terminalLogger(platform::standardError(), 0);
  return plainLogger(platform::standardError());
}

}  // namespace resolver
