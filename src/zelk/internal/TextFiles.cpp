/*
 * Reads whole files as checked UTF-8 text, cuts text into lines and tests whether a path exists.
 */
#include "zelk/internal/TextFiles.hpp"

#include <cerrno>

#include "platform/Files.hpp"
#include "zelk/api/FileErrors.hpp"
#include "zelk/lang/Utf8.hpp"

namespace zelk::internal {

std::string readUtf8File(const std::filesystem::path& file) {
  platform::Descriptor in = platform::openForReading(file);
  if (!in) {
    // A file below something that is no folder is as missing as any other.
    int error = errno == ENOTDIR ? ENOENT : errno;
    api::throwFileError(file, std::error_code(error, std::generic_category()));
  }
  std::string bytes = platform::readToEnd(in.get());
  if (!lang::isValidUtf8(bytes)) throw MalformedInputException("Input length = 1");
  return bytes;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Takes "\r\n" as one line end, so "a\r\nb" gives "a" and "b" with no empty line between.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A final line end adds no empty line: "a\n" gives just "a".
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool existsFollowingLinks(const std::filesystem::path& path) {
  // With an error code argument a failed lookup gives false instead of throwing.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace zelk::internal
