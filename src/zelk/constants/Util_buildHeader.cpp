/*
 * Collects the YAML header of a build file in one pass over its lines, joining what follows the
 * prefix and stopping with an error at the first header line that breaks a rule.
 */
#include "base/toolbox/TextFiles.hpp"
#include "zelk/constants/Util.hpp"

namespace zelk::constants {

namespace {

constexpr std::string_view kHeaderPrefix = "//|";

std::string readText(const std::filesystem::path& file) {
  try {
    return toolbox::readUtf8File(file);
  } catch (const lang::IOException& error) {
    throw lang::RuntimeException(error.toString(), lang::Failure::current());
  }
}

}  // namespace

std::string Util::readBuildHeader(const std::filesystem::path& buildFile, const std::string& fileName,
                                  bool allowNonBuildFile) {
  std::string lastSegment = buildFile.filename().string();
  if (lastSegment.ends_with(".yaml")) return readText(buildFile);

  std::vector<std::string> lines = toolbox::splitLines(readText(buildFile));
  bool atStart = true;
  std::string header;
  bool first = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.starts_with(kHeaderPrefix)) {
      // The scan still runs to the end of the file, so a header line after any other line, even a
      // blank one, is reported instead of silently dropped.
      atStart = false;
      continue;
    }
    int index = static_cast<int>(i);
    if (!allowNonBuildFile && !lastSegment.starts_with("build."))
      throwBuildHeaderError(fileName, index, line,
                            "YAML header can only be defined in the `build.zelk` file, not `" + fileName + "`");
    if (!atStart)
      throwBuildHeaderError(fileName, index, line, "YAML header comments can only occur at the start of the file");
    // A bare "//|" has only three characters and passes as an empty header line, while "//|a: 1"
    // fails.
    if (line.size() >= 4 && !line.starts_with("//| "))
      throwBuildHeaderError(fileName, index, line,
                            "YAML header comments must start with `//| ` with a newline separating the `|` and "
                            "the data on the right");
    // Testing header.empty() instead would lose the newline after an empty first header line.
    if (!first) header += '\n';
    first = false;
    if (line.size() > 4) header += line.substr(4);
  }
  return header;
}

}  // namespace zelk::constants
