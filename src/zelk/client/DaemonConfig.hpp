#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json/Fields.hpp"

namespace zelk::client {

// The launch fingerprint: what decides whether a running daemon may be reused.
// Kept as "daemonLaunchFingerprint.json" in the daemon directory.
struct DaemonConfig {
  std::string zelkVersion;
  std::string javaVersion;  // the JVM home's absolute path, "" for the JVM on the search path
  std::vector<std::string> jvmOpts;
  std::vector<std::string> zelkRepositories;
  std::string pathRelativizerBase;

  bool operator==(const DaemonConfig&) const = default;

  // One text per field that differs from `other` (the current fingerprint),
  // in field order; empty when the daemon may be reused.
  std::vector<std::string> checkMismatchAgainst(const DaemonConfig& other) const;
  std::string toString() const;

  // The pretty-printed document (indent 2, no final line break).
  std::string toJsonText() const;
  // Throws on text that is not a complete fingerprint.
  static DaemonConfig fromJsonText(const std::string& text);
  // This fingerprint as the file would give it back: bytes that are not
  // UTF-8 become U+FFFD. What to compare a stored fingerprint with.
  DaemonConfig asStored() const;
  // Creates or truncates the file; its folder must exist. Throws
  // lang::IOException with the system's reason, leaving no partial file.
  void writeTo(const std::filesystem::path& file) const;
  // None when the file cannot be read or decoded.
  static std::optional<DaemonConfig> readFrom(const std::filesystem::path& file);
};

ZELK_JSON_FIELDS(DaemonConfig, ZELK_REQUIRED(zelkVersion), ZELK_REQUIRED(javaVersion), ZELK_REQUIRED(jvmOpts),
                 ZELK_REQUIRED(zelkRepositories), ZELK_REQUIRED(pathRelativizerBase))

// A list as a sequence text: "List(a, b)".
std::string listText(const std::vector<std::string>& items);

}  // namespace zelk::client
