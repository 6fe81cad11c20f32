#include "base/toolbox/Files.hpp"

#include <cstdio>
#include <memory>

namespace zelk::toolbox {

// Through C streams: a C++ file stream costs its first use the set-up of the
// locale, a few percent of a warm command. Unbuffered, each read goes
// straight to the file, and a short count is the end.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) return std::nullopt;
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  std::string text;
  char buffer[8192];
  size_t n;
  do {
    n = std::fread(buffer, 1, sizeof buffer, in.get());
    text.append(buffer, n);
  } while (n == sizeof buffer);
  return text;
}

}  // namespace zelk::toolbox
