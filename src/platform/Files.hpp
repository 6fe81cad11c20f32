#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File operations the standard library does not offer.
namespace platform {

// Creates `file`, which must not exist yet (a link there counts as existing),
// readable and writable by the owner only, and writes `content` into it.
// Throws zelk::lang::IOException.
void writeNewPrivateFile(const std::filesystem::path& file, std::string_view content);

// The absolute path of the running executable.
std::filesystem::path executablePath();

}  // namespace platform
