/*
 * Translates the os.name and os.arch properties of the running host into the names the JVM index
 * uses. currentOs adds a look into /lib to tell musl from glibc, while indexOsName and
 * indexArchName work on their arguments alone.
 */
#include "resolver/jvm/JvmPlatform.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/SystemProperties.hpp"
#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

namespace {

std::string lower(std::string s) {
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A musl system has its dynamic loader (ld-musl-*) or libc.musl-* in /lib; a
// glibc one has a *-linux-gnu folder there.
bool hasMuslLibc() {
  std::error_code ec;
  bool musl = false;
  // With the error code passed, a /lib that cannot be opened yields no entries, and the answer is
  // false.
  for (const auto& entry : std::filesystem::directory_iterator("/lib", ec)) {
    std::string name = entry.path().filename().string();
    // A glibc folder settles the matter at once, even after a musl file was seen, so a glibc
    // system that also has musl installed counts as glibc.
    if (name.find("-linux-gnu") != std::string::npos) return false;
    if (name.starts_with("ld-musl-") || name.starts_with("libc.musl-")) musl = true;
  }
  return musl;
}

}  // namespace

std::string indexOsName(const std::string& osName, bool musl) {
  std::string name = lower(osName);
  if (name.find("windows") != std::string::npos) return "windows";
  if (name.find("mac") != std::string::npos) return "darwin";
  if (name.find("linux") != std::string::npos) return musl ? "linux-musl" : "linux";
  throw JvmException("Unrecognized OS: " + osName);
}

std::string indexArchName(const std::string& osArch) {
  if (osArch == "x86_64" || osArch == "amd64") return "amd64";
  if (osArch == "aarch64") return "arm64";
  if (osArch == "arm") return "arm";
  throw JvmException("Unrecognized CPU architecture: " + osArch);
}

std::string currentOs() {
  std::string osName = platform::SystemProperties::get("os.name", "");
  // The short circuit below keeps /lib from being read on other systems.
  bool linux = lower(osName).find("linux") != std::string::npos;
  return indexOsName(osName, linux && hasMuslLibc());
}

std::string currentArch() { return indexArchName(platform::SystemProperties::get("os.arch", "")); }

}  // namespace resolver::jvm
