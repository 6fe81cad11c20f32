#include "zelk/rpc/LineStreams.hpp"

#include <cstring>
#include <vector>

#include "platform/Io.hpp"

namespace zelk::rpc {

namespace {

// The first line feed or carriage return in [begin, last), or last.
const char* lineEnd(const char* begin, const char* last) {
  const void* lf = std::memchr(begin, '\n', static_cast<size_t>(last - begin));
  const char* stop = lf ? static_cast<const char*>(lf) : last;
  const void* cr = std::memchr(begin, '\r', static_cast<size_t>(stop - begin));
  return cr ? static_cast<const char*>(cr) : stop;
}

class DescriptorLineReader final : public LineReader {
 public:
  explicit DescriptorLineReader(platform::Descriptor fd) : fd_(std::move(fd)), buffer_(64 * 1024) {}

  std::optional<std::string> readLine() override {
    std::string line;
    if (!readLine(line)) return std::nullopt;
    return line;
  }

  bool readLine(std::string& line) override {
    line.clear();
    for (;;) {
      if (start_ == end_ && !fill()) {
        if (line.empty() && !partial_) return false;
        partial_ = false;
        return true;
      }
      if (skipLineFeed_) {
        skipLineFeed_ = false;
        if (buffer_[start_] == '\n' && ++start_ == end_) continue;
      }
      const char* begin = buffer_.data() + start_;
      const char* last = buffer_.data() + end_;
      const char* stop = lineEnd(begin, last);
      line.append(begin, stop);
      start_ = static_cast<size_t>(stop - buffer_.data());
      if (stop == last) {
        partial_ = true;  // a last line without terminator still counts, even if empty so far
        continue;
      }
      skipLineFeed_ = *stop == '\r';
      ++start_;
      partial_ = false;
      return true;
    }
  }

  void close() override { fd_.reset(); }

 private:
  bool fill() {
    if (!fd_) return false;
    start_ = 0;
    end_ = platform::readSome(fd_.get(), buffer_.data(), buffer_.size());
    return end_ > 0;
  }

  platform::Descriptor fd_;
  std::vector<char> buffer_;
  size_t start_ = 0, end_ = 0;
  bool skipLineFeed_ = false;
  bool partial_ = false;
};

class DescriptorPrintStream final : public PrintStream {
 public:
  explicit DescriptorPrintStream(platform::Descriptor fd) : fd_(std::move(fd)) {}

  void printLine(const std::string& text) override {
    line_.assign(text);
    line_.push_back('\n');
    if (!fd_ || !platform::writeAll(fd_.get(), line_)) failed_ = true;
  }
  bool hasFailed() const override { return failed_; }
  void close() override { fd_.reset(); }

 private:
  platform::Descriptor fd_;
  std::string line_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<LineReader> LineReader::over(platform::Descriptor fd) {
  return std::make_unique<DescriptorLineReader>(std::move(fd));
}

std::unique_ptr<PrintStream> PrintStream::over(platform::Descriptor fd) {
  return std::make_unique<DescriptorPrintStream>(std::move(fd));
}

}  // namespace zelk::rpc
