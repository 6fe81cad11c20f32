#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace zelk::launcher::testing {

// Puts another descriptor (or none) in place of one of this process's
// standard descriptors for the scope of the value.
class Redirected {
 public:
  Redirected(int target, int fd) : target_(target), saved_(::fcntl(target, F_DUPFD_CLOEXEC, 3)) {
    if (fd < 0)
      ::close(target);
    else
      ::dup2(fd, target);
  }
  ~Redirected() {
    if (saved_ >= 0) {
      ::dup2(saved_, target_);
      ::close(saved_);
    } else {
      ::close(target_);
    }
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int target_;
  int saved_;
};

struct StdinFrom : Redirected {
  explicit StdinFrom(int fd) : Redirected(0, fd) {}
};

}  // namespace zelk::launcher::testing
