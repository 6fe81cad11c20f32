#include "base/toolbox/TextFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Utf8.hpp"

namespace zelk::toolbox {

std::string readUtf8File(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) {
    // A file below something that is no folder is as missing as any other.
    int error = errno == ENOTDIR ? ENOENT : errno;
    lang::throwFileError(file, std::error_code(error, std::generic_category()));
  }
  // Unbuffered, a read goes straight to the file: no size query for a
  // buffer, no reads past the end that a buffer would make.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  std::string bytes;
  char buffer[8192];
  size_t n;
  // A short count is the end (or an error): no further read to be told so.
  do {
    n = std::fread(buffer, 1, sizeof buffer, in.get());
    bytes.append(buffer, n);
  } while (n == sizeof buffer);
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
