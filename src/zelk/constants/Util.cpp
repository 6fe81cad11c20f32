/*
 * Formats located error blocks, raises the header and environment-variable failures, and keeps
 * each answer about the platform in a function-local static, so that it is computed on the first
 * call only.
 */
#include "zelk/constants/Util.hpp"

#include <algorithm>
#include <cctype>

#include "platform/SystemProperties.hpp"
#include "platform/Terminal.hpp"
#include "zelk/api/daemon/ZelkException.hpp"

namespace zelk::constants {

std::string Util::formatError(const std::string& fileName, int lineNumber, int column, const std::string& lineText,
                              const std::string& message) {
  // Columns count from 1, so column 5 puts four blanks before the caret. The lower bound keeps
  // column 0 from becoming a huge size_t.
  std::string caret(static_cast<size_t>(std::max(column - 1, 0)), ' ');
  return "[error] " + fileName + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) + "\n" +
         lineText + "\n" + caret + "^\n" + message + "\n";
}

void Util::throwBuildHeaderError(const std::string& fileName, int lineIndex, const std::string& lineText,
                                 const std::string& message) {
  throw api::daemon::ZelkException(formatError(fileName, lineIndex + 1, 1, lineText, message));
}

std::string Util::throwMissingEnvVar(const std::string& name) {
  throw lang::IllegalArgumentException("Cannot interpolate missing env var '" + name + "'");
}

bool Util::hasConsole() {
  static const bool value = platform::hasConsole();
  return value;
}

bool Util::isWindows() {
  static const bool value = [] {
    std::string name = platform::SystemProperties::get("os.name", "");
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.starts_with("windows");
  }();
  return value;
}

}  // namespace zelk::constants
