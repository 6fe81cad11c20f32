#pragma once

// A small tmpfs mounted on a folder while the object lives, for tests that
// need a full or a read-only file system. Permissions do not stop root, a
// mount does; where mounting is refused (no root, no mount namespace of our
// own), `mounted()` is false and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace zelk::testing {

class TmpfsMount {
 public:
  // 64 KiB of room, or none at all when read-only.
  explicit TmpfsMount(const std::filesystem::path& where, bool readOnly = false) : where_(where) {
    std::filesystem::create_directories(where);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k") == 0;
    if (!mounted_) refusal_ = std::strerror(errno);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  ~TmpfsMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  // Why the mount was refused, for the skip message.
  const std::string& refusal() const { return refusal_; }

  void remountReadOnly() const { ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); }

  // Takes every free block with one file, `name` in the mount's root.
  void fill(const std::string& name = "filler") const {
    int fd = ::open((where_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char block[4096] = {};
    while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string refusal_;
};

}  // namespace zelk::testing
