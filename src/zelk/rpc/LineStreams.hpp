#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Descriptor.hpp"

namespace zelk::rpc {

// Lines from the peer: a line ends at a line feed, a carriage return, or a
// carriage return followed by a line feed; the terminator is not part of it.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // The next line, or none at the end of the stream. Input errors throw.
  virtual std::optional<std::string> readLine() = 0;
  // The same into `line` (its storage reused); false at the end of the stream.
  virtual bool readLine(std::string& line) = 0;
  virtual void close() = 0;

  // Reads from an open descriptor, which it owns.
  static std::unique_ptr<LineReader> over(platform::Descriptor fd);
};

// Lines to the peer. Write failures are not reported to the caller: a broken
// connection shows at the next read.
class PrintStream {
 public:
  virtual ~PrintStream() = default;
  // Prints the text and a line feed, and passes them on at once.
  virtual void printLine(const std::string& text) = 0;
  virtual bool hasFailed() const = 0;
  virtual void close() = 0;

  // Writes to an open descriptor, which it owns.
  static std::unique_ptr<PrintStream> over(platform::Descriptor fd);
};

}  // namespace zelk::rpc
