#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Descriptor.hpp"

namespace zelk::rpc {

// Lines from the peer: a line ends at a line feed, a carriage return, or a
// carriage return followed by a line feed; the terminator is not part of it.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // The next line as a view of the reader's own buffer, valid until the next
  // read; false at the end of the stream. Input errors throw. `beforeWaiting`,
  // when set, runs each time the reader is about to wait for the peer: no
  // whole line is buffered and nothing is pending.
  virtual bool readLine(std::string_view& line, const std::function<void()>& beforeWaiting) = 0;
  virtual void close() = 0;

  // The next line, or none at the end of the stream.
  std::optional<std::string> readLine() {
    std::string_view line;
    if (!readLine(line, {})) return std::nullopt;
    return std::string(line);
  }

  // Reads from an open descriptor, which it owns.
  static std::unique_ptr<LineReader> over(platform::Descriptor fd);
};

// Bytes to the peer, a line in one or more pieces. Write failures are not
// reported to the caller: a broken connection shows at the next read.
class PrintStream {
 public:
  virtual ~PrintStream() = default;
  // Prints the bytes and passes them on at once.
  virtual void print(std::string_view bytes) = 0;
  virtual bool hasFailed() const = 0;
  virtual void close() = 0;

  // Writes to an open descriptor, which it owns.
  static std::unique_ptr<PrintStream> over(platform::Descriptor fd);
};

}  // namespace zelk::rpc
