#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace platform::testing {

// A forked child that runs a setup step (taking a lock, say), reports
// through a pipe that it is done, and then waits until it is told to go or
// killed. Keeps to plain system calls after the fork.
class ForkedChild {
 public:
  // `setup` returns the byte that the parent reads back ('y' by convention).
  explicit ForkedChild(const std::function<char()>& setup) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Keeps only its own two pipe ends: a copy of another child's pipe or
      // of the parent's lock files would outlive their closing in the parent.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != up[1] && fd != down[0]) ::close(fd);
      char answer = setup();
      (void)!::write(up[1], &answer, 1);
      char go;
      (void)!::read(down[0], &go, 1);
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    report_ = up[0];
    release_ = down[1];
  }
  ~ForkedChild() {
    finish();
    ::close(report_);
  }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  int pid() const { return pid_; }
  // Waits for the setup step's answer.
  char answer() {
    char c = 0;
    if (::read(report_, &c, 1) != 1) return 0;
    return c;
  }
  // Lets the child exit and reaps it.
  void finish() {
    if (pid_ <= 0) return;
    ::close(release_);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    finish();
  }

 private:
  int pid_ = -1;
  int report_ = -1;
  int release_ = -1;
};

}  // namespace platform::testing
