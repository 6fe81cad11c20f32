#include "platform/StandardStreams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

#include "platform/Io.hpp"

namespace platform {

namespace {

unsigned closedAtStart = 0;  // bit n: descriptor n

// Holds nothing back: every text goes to the descriptor in one writeAll.
class WholeWrites final : public std::streambuf {
 public:
  explicit WholeWrites(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return writeAll(fd_, std::string_view(&ch, 1)) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    return writeAll(fd_, std::string_view(text, static_cast<size_t>(size))) ? size : 0;
  }

 private:
  const int fd_;
};
}  // namespace

void reserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart |= 1u << fd;
    // The lowest free number is `fd` itself: those below it are open by now.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool wasClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && (closedAtStart & (1u << fd)) != 0; }

std::ostream& standardError() {
  // Never destroyed: it may still be written while statics go away.
  static auto* stream = new std::ostream(new WholeWrites(2));
  return *stream;
}

}  // namespace platform
