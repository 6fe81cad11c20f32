#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Descriptor.hpp"
#include "zelk/rpc/ConsoleStreams.hpp"

namespace zelk::rpc::testing {

// Console streams whose standard output and error both go into one pipe, as
// a terminal shows them; the test reads what has been written so far.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(size_t bound = ConsoleStreams::kDefaultBound) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    readEnd_ = platform::Descriptor(fds[0]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    out_ = platform::Descriptor(::dup(fds[1]));
    err_ = platform::Descriptor(fds[1]);
    streams_.emplace(out_.get(), err_.get(), bound);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  ConsoleStreams& streams() { return *streams_; }

  // Everything written to the pipe so far.
  const std::string& written() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readEnd_.get(), buffer, sizeof buffer)) > 0) written_.append(buffer, static_cast<size_t>(n));
    return written_;
  }

  // Waits up to ten seconds for `text` to have been written; whether it was.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (written() == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  platform::Descriptor readEnd_;
  platform::Descriptor out_;
  platform::Descriptor err_;
  std::optional<ConsoleStreams> streams_;
  std::string written_;
};

}  // namespace zelk::rpc::testing
