#include "base/toolbox/TextFiles.hpp"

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

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace zelk::toolbox
