#pragma once

#include <filesystem>
#include <string>

namespace resolver::jvm {

// The Java home inside the folder a JVM archive was unpacked into: its one
// top folder (names starting with "." do not count), or on "darwin" that
// folder's Contents/Home when it has one. Fails with a JvmException naming
// the folder and `origin` (the archive's URL) when there is no single top folder.
std::filesystem::path javaHomeIn(const std::filesystem::path& unpacked, const std::string& os,
                                 const std::string& origin);

// The java executable of a Java home.
std::filesystem::path javaBinary(const std::filesystem::path& home, bool windows);

}  // namespace resolver::jvm
