#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelk::toolbox {

// The bytes of a whole file; nothing when it cannot be opened. A read that
// fails once the file is open ends the bytes early.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace zelk::toolbox
