#include "base/toolbox/TextFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Utf8.hpp"
#include "base/toolbox/Files.hpp"

namespace zelk::toolbox {

std::string readUtf8File(const std::filesystem::path& file) {
  CFile in = openForReading(file);
  if (!in) {
    // A file below something that is no folder is as missing as any other.
    int error = errno == ENOTDIR ? ENOENT : errno;
    lang::throwFileError(file, std::error_code(error, std::generic_category()));
  }
  std::string bytes = readRest(in.get());
  if (std::ferror(in.get())) throw lang::IOException(std::string(std::strerror(errno)));
  if (!lang::isValidUtf8(bytes)) throw MalformedInputException("Input length = 1");
  return bytes;
}

// Each line is found with two searches of its bytes (for its "\n", then for a
// "\r" before it) rather than a test of every byte.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t newline = std::min(text.find('\n', start), text.size());
    size_t end = std::min(text.substr(start, newline - start).find('\r'), newline - start) + start;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end < newline && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace zelk::toolbox
