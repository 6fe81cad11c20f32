#pragma once

#include <string>

namespace resolver::jvm {

// The system and processor names of the JVM index for the running host:
// "linux", "linux-musl", "darwin", "windows"; "amd64", "arm64", "arm".
// Fail with a JvmException for a host the index has no names for.
std::string currentOs();
std::string currentArch();

// The same rules over given os.name and os.arch values.
std::string indexOsName(const std::string& osName, bool musl);
std::string indexArchName(const std::string& osArch);

}  // namespace resolver::jvm
