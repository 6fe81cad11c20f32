#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace zelk::constants {

// Operations on the build header and on configuration text that several parts
// of the launcher share.
struct Util {
  using Env = std::map<std::string, std::string>;
  // Called with the name of a referenced variable that the map lacks; what it
  // returns is inserted in the reference's place.
  using MissingEnvVar = std::function<std::string(const std::string& name)>;

  // The YAML header of a root build file: the whole file when its name ends
  // with ".yaml", else its leading "//|" lines without that prefix and one
  // blank, joined by "\n". Misplaced or malformed header lines fail with a
  // ZelkException carrying a located error block; an unreadable file with a
  // RuntimeException whose cause is the I/O failure.
  static std::string readBuildHeader(const std::filesystem::path& buildFile, const std::string& fileName,
                                     bool allowNonBuildFile);

  [[noreturn]] static void throwBuildHeaderError(const std::string& fileName, int lineIndex,
                                                 const std::string& lineText, const std::string& message);

  // "[error] file:line:column", the line, a caret under the column, the
  // message; each line ended by "\n".
  static std::string formatError(const std::string& fileName, int lineNumber, int column, const std::string& lineText,
                                 const std::string& message);

  // Replaces "$NAME" and "${NAME}" (NAME: an upper-case letter or "_", then
  // upper-case letters, digits and "_") with the variable's value, and "$$"
  // and "${$}" with "$". Everything else is copied unchanged.
  static std::string interpolateEnvVars(const std::string& text, const Env& env, const MissingEnvVar& onMissing);

  // The default handler: fails with "Cannot interpolate missing env var '" + name + "'".
  [[noreturn]] static std::string throwMissingEnvVar(const std::string& name);

  // Whether an interactive terminal is attached; fixed on first use.
  static bool hasConsole();

  // Whether the system property os.name, lower-cased, starts with "windows"; fixed on first use.
  static bool isWindows();
};

}  // namespace zelk::constants
