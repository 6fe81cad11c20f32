#include "platform/FileMove.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/lang/Throwable.hpp"

namespace platform {

MoveOutcome moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool atomic) {
  int rc = atomic ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                  : ::link(from.c_str(), to.c_str());
  if (rc == 0) {
    if (!atomic) ::unlink(from.c_str());
    return MoveOutcome::Moved;
  }
  switch (errno) {
    case EEXIST: return MoveOutcome::TargetExists;
    case EACCES:
    case EPERM: return MoveOutcome::AccessDenied;
    case EINVAL:
    case ENOSYS:
    case EXDEV:
      if (atomic) return MoveOutcome::AtomicUnsupported;
      [[fallthrough]];
    default: throw zelk::lang::IOException(from.string() + " -> " + to.string() + ": " + std::strerror(errno));
  }
}

}  // namespace platform
