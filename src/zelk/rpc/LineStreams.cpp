#include "zelk/rpc/LineStreams.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Io.hpp"

namespace zelk::rpc {

namespace {

// Reads in large chunks and hands out lines where they stand in its buffer. A
// line that the end of the buffered input cuts is moved to the front before
// the next read, and the buffer grows for a line longer than itself.
class DescriptorLineReader final : public LineReader {
 public:
  explicit DescriptorLineReader(platform::Descriptor fd)
      : fd_(std::move(fd)), buffer_(new char[kChunk]), capacity_(kChunk) {}

  using LineReader::readLine;

  bool readLine(std::string_view& line, const std::function<void()>& beforeWaiting) override {
    for (;;) {
      if (skipLineFeed_ && start_ < end_) {
        skipLineFeed_ = false;
        if (buffer_[start_] == '\n') scanned_ = std::max(scanned_, ++start_);
      }
      size_t stop = lineEnd(scanned_);
      if (stop < end_) {
        line = std::string_view(buffer_.get() + start_, stop - start_);
        skipLineFeed_ = buffer_[stop] == '\r';
        start_ = scanned_ = stop + 1;
        return true;
      }
      scanned_ = end_;
      if (!fill(beforeWaiting)) {
        skipLineFeed_ = false;
        if (start_ == end_) return false;
        line = std::string_view(buffer_.get() + start_, end_ - start_);  // the last line, without terminator
        start_ = scanned_ = end_;
        return true;
      }
    }
  }

  void close() override { fd_.reset(); }

 private:
  static constexpr size_t kChunk = 128 * 1024;

  // The index of the first line feed or carriage return from `from` on, or
  // end_. Peers rarely send carriage returns, so the next one is looked up
  // once per read and kept until the reading passes it.
  size_t lineEnd(size_t from) {
    if (!returnKnown_ || nextReturn_ < from) {
      returnKnown_ = true;
      const void* cr = std::memchr(buffer_.get() + from, '\r', end_ - from);
      nextReturn_ = cr ? static_cast<size_t>(static_cast<const char*>(cr) - buffer_.get()) : end_;
    }
    const void* lf = std::memchr(buffer_.get() + from, '\n', nextReturn_ - from);
    return lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.get()) : nextReturn_;
  }

  bool fill(const std::function<void()>& beforeWaiting) {
    if (!fd_) return false;
    std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
    end_ -= start_;
    scanned_ -= start_;
    start_ = 0;
    if (capacity_ - end_ < kChunk / 2) grow();
    if (beforeWaiting && !platform::inputReady(fd_.get())) beforeWaiting();
    size_t read = platform::readSome(fd_.get(), buffer_.get() + end_, capacity_ - end_);
    end_ += read;
    returnKnown_ = false;
    return read > 0;
  }

  // Twice the room, keeping what is buffered.
  void grow() {
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }

  platform::Descriptor fd_;
  // Left uninitialised: a short exchange then touches only the pages that
  // its bytes land in.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t start_ = 0;       // where the next line starts
  size_t scanned_ = 0;     // from start_ up to here there is no terminator
  size_t end_ = 0;         // the end of the buffered input
  size_t nextReturn_ = 0;  // the first carriage return from where it was looked up, or end_
  bool returnKnown_ = false;
  bool skipLineFeed_ = false;
};

class DescriptorPrintStream final : public PrintStream {
 public:
  explicit DescriptorPrintStream(platform::Descriptor fd) : fd_(std::move(fd)) {}

  void print(std::string_view bytes) override {
    if (!fd_ || !platform::writeAll(fd_.get(), bytes)) failed_ = true;
  }
  bool hasFailed() const override { return failed_; }
  void close() override { fd_.reset(); }

 private:
  platform::Descriptor fd_;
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
