#include "base/toolbox/Files.hpp"

namespace zelk::toolbox {

CFile openForReading(const std::filesystem::path& file) {
  CFile in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (in) std::setvbuf(in.get(), nullptr, _IONBF, 0);
  return in;
}

std::string readRest(std::FILE* in) {
  std::string bytes;
  char buffer[8192];
  size_t n;
  do {
    n = std::fread(buffer, 1, sizeof buffer, in);
    bytes.append(buffer, n);
  } while (n == sizeof buffer);
  return bytes;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  CFile in = openForReading(file);
  if (!in) return std::nullopt;
  return readRest(in.get());
}

}  // namespace zelk::toolbox
