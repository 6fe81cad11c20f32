#pragma once

#include <filesystem>

namespace platform {

enum class MoveOutcome { Moved, TargetExists, AccessDenied, AtomicUnsupported };

// Moves a file onto a path that must not exist yet, never replacing one:
// atomically (a rename that refuses an existing target), or, with `atomic`
// false, by a link to the new name and the removal of the old one. Other
// failures throw zelk::lang::IOException.
MoveOutcome moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool atomic);

}  // namespace platform
