#include "zelk/constants/Util.hpp"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "base/lang/LastValue.hpp"
#include "base/lang/NeverDestroyed.hpp"
#include "base/toolbox/OsNames.hpp"
#include "base/toolbox/TextFiles.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/Terminal.hpp"
#include "zelk/api/daemon/ZelkException.hpp"

namespace zelk::constants {

namespace {

constexpr std::string_view kHeaderPrefix = "//|";

std::string readText(const std::filesystem::path& file) {
  try {
    return toolbox::readUtf8File(file);
  } catch (const lang::IOException& error) {
    throw lang::RuntimeException(error.toString(), lang::Thrown::current());
  }
}

// The header lines of `text`, checked, without their prefix.
std::string headerLines(const std::string& text, const std::string& lastSegment, const std::string& fileName,
                        bool allowNonBuildFile) {
  std::vector<std::string_view> lines = toolbox::splitLines(text);
  bool atStart = true;
  std::string header;
  header.reserve(text.size());
  bool first = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.starts_with(kHeaderPrefix)) {
      atStart = false;
      continue;
    }
    int index = static_cast<int>(i);
    if (!allowNonBuildFile && !lastSegment.starts_with("build."))
      Util::throwBuildHeaderError(fileName, index, std::string(line),
                                  "YAML header can only be defined in the `build.zelk` file, not `" + fileName + "`");
    if (!atStart)
      Util::throwBuildHeaderError(fileName, index, std::string(line),
                                  "YAML header comments can only occur at the start of the file");
    if (line.size() >= 4 && !line.starts_with("//| "))
      Util::throwBuildHeaderError(fileName, index, std::string(line),
                                  "YAML header comments must start with `//| ` with a newline separating the `|` "
                                  "and the data on the right");
    if (!first) header += '\n';
    first = false;
    if (line.size() > 4) header += line.substr(4);
  }
  return header;
}

// The configuration lookups of one command each read the build file afresh
// and mostly find the same bytes: the header of the last bytes is kept.
using HeaderTextKey = std::tuple<std::string, std::string, std::string, bool>;
constinit lang::NeverDestroyed<lang::LastValue<HeaderTextKey, std::string>> keptHeaderText;

}  // namespace

std::string Util::readBuildHeader(const std::filesystem::path& buildFile, const std::string& fileName,
                                  bool allowNonBuildFile) {
  std::string lastSegment = buildFile.filename().string();
  if (lastSegment.ends_with(".yaml")) return readText(buildFile);

  std::string text = readText(buildFile);
  HeaderTextKey key{std::move(text), lastSegment, fileName, allowNonBuildFile};
  return *keptHeaderText.value.get(
      key, [&] { return headerLines(std::get<0>(key), lastSegment, fileName, allowNonBuildFile); });
}

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The end of a name starting at `from`: "$" alone, or a name start followed by
// name parts (greedy). `from` itself when there is no name.
size_t nameEnd(const std::string& text, size_t from) {
  if (from >= text.size()) return from;
  if (text[from] == '$') return from + 1;
  if (!isNameStart(text[from])) return from;
  size_t end = from + 1;
  while (end < text.size() && isNamePart(text[end])) ++end;
  return end;
}

// A reference at `dollar`: its name and the index after it, or no name. The
// braced form is tried first.
bool matchReference(const std::string& text, size_t dollar, std::string& name, size_t& after) {
  if (dollar + 1 < text.size() && text[dollar + 1] == '{') {
    size_t end = nameEnd(text, dollar + 2);
    if (end > dollar + 2 && end < text.size() && text[end] == '}') {
      name = text.substr(dollar + 2, end - dollar - 2);
      after = end + 1;
      return true;
    }
  }
  size_t end = nameEnd(text, dollar + 1);
  if (end == dollar + 1) return false;
  name = text.substr(dollar + 1, end - dollar - 1);
  after = end;
  return true;
}

}  // namespace

std::string Util::interpolateEnvVars(const std::string& text, const Env& env, const MissingEnvVar& onMissing) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    std::string name;
    size_t after = 0;
    if (text[i] != '$' || !matchReference(text, i, name, after)) {
      result += text[i++];
      continue;
    }
    if (name == "$") {
      result += '$';
    } else if (auto it = env.find(name); it != env.end()) {
      result += it->second;
    } else {
      result += onMissing(name);
    }
    i = after;
  }
  return result;
}

std::string Util::formatError(const std::string& fileName, int lineNumber, int column, const std::string& lineText,
                              const std::string& message) {
  std::string caret(static_cast<size_t>(std::max(column - 1, 0)), ' ');
  return "[error] " + fileName + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) + "\n" + lineText +
         "\n" + caret + "^\n" + message + "\n";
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
  static const bool value = toolbox::isWindowsName(platform::SystemProperties::get("os.name", ""));
  return value;
}

}  // namespace zelk::constants
