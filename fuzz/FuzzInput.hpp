#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang/Throwable.hpp"

// What the fuzz targets share: the input as text, its parts, and files that
// hold it for readers that take a path.
namespace zelk::fuzz {

inline std::string_view textOf(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The pieces of `text` between occurrences of `separator`; as many pieces as
// separators plus one.
inline std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// The text before the first line feed (all of it when there is none) and the
// rest after it: the parameters of a run and the document it reads.
inline std::pair<std::string, std::string> firstLineAndRest(std::string_view text) {
  size_t at = text.find('\n');
  if (at == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

// A folder of this process's own, in memory where the system offers that
// (a file system on disk writes back every file that is replaced), removed
// when the process ends normally.
inline const std::filesystem::path& scratchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      std::error_code error;
      std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                       ? std::filesystem::path("/dev/shm")
                                       : std::filesystem::temp_directory_path();
      path = base / ("zelk-fuzz-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Dir dir;
  return dir.path;
}

// The file `name` in the scratch folder, holding exactly `content`.
inline std::filesystem::path scratchFile(const std::string& name, std::string_view content) {
  std::filesystem::path file = scratchDir() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

// Runs `step`, taking our own failures (the clear errors that bad input
// gets) as a normal outcome. Any other exception escapes and ends the run as
// a finding: a foreign C++ exception text is never what a user should see.
template <class Step>
void tolerateOwnFailures(Step&& step) {
  try {
    step();
  } catch (const zelk::lang::Throwable&) {
  }
}

}  // namespace zelk::fuzz
