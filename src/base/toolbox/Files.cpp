/*
 * Loads a file into memory byte for byte; binary mode prevents line-ending translation on
 * platforms that do it.
 */
#include "base/toolbox/Files.hpp"

#include <fstream>
#include <sstream>

namespace zelk::toolbox {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace zelk::toolbox
