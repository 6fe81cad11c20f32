#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

// Operating-system facts of the running process. Every operating-system call of
// the launcher lives under src/platform/, so logic files carry no #ifdef.
namespace platform {

using Environment = std::map<std::string, std::string>;

Environment environment();  // the process environment, as it is now
// The same, shared: the same object while the environment stays as it was.
std::shared_ptr<const Environment> environmentSnapshot();
// One variable of the process environment as it is now; none when unset.
std::optional<std::string> environmentVariable(const char* name);
std::string currentDirectory();  // absolute, links left as they are ($PWD when it names the cwd)
bool currentDirectoryExists();   // false once the working directory has been removed
std::string userHome();          // $HOME, else the password database
std::string userName();
std::string osName();         // "Linux", "Mac OS X", "Windows ..." as the JVM names them
std::string osArch();         // "amd64", "aarch64", ... as the JVM names them
std::string tempDirectory();  // $TMPDIR or /tmp

// A write to a pipe or socket whose reader has gone fails instead of ending
// the process. Children still start with the default.
void ignoreBrokenPipes();

}  // namespace platform
