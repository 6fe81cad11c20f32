#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zelk::toolbox {

using CFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// `file` opened for reading through a C stream (a C++ file stream costs its
// first use the set-up of the locale), unbuffered: each read goes straight to
// the file, with no size query for a buffer and no reads past the end. Null
// when it cannot be opened, with errno telling why.
CFile openForReading(const std::filesystem::path& file);

// What is left of `in`. A short count is the end, or an error that
// std::ferror tells: no further read to be told so.
std::string readRest(std::FILE* in);

// The bytes of a whole file; nothing when it cannot be opened. A read that
// fails once the file is open ends the bytes early.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace zelk::toolbox
