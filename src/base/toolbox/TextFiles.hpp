#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang/Throwable.hpp"

namespace zelk::toolbox {

// Bytes that are not valid UTF-8; nothing is replaced.
ZELK_FAILURE_TYPE(MalformedInputException, lang::IOException, "java.nio.charset.MalformedInputException");

// Reads a whole file that must be UTF-8. A missing file fails with
// NoSuchFileException, a refused one with AccessDeniedException, a folder with
// an IOException, invalid bytes with MalformedInputException.
std::string readUtf8File(const std::filesystem::path& file);

// Splits at "\n", "\r\n" or "\r"; the terminators are dropped, and a
// terminator at the very end adds no empty last line. The lines are views
// of `text`.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace zelk::toolbox
