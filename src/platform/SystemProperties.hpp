#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// The process-wide table of named settings that the engine's runtime calls
// system properties. Seeded with the standard entries the launcher reads
// (os.name, os.arch, user.home, user.name, user.dir, java.io.tmpdir and the
// separators); the proxy set-up and the terminal library loader add to it.
class SystemProperties {
 public:
  static std::optional<std::string> get(const std::string& name);
  static std::string get(const std::string& name, const std::string& fallback);
  static void set(const std::string& name, const std::string& value);
  static void remove(const std::string& name);
  static std::map<std::string, std::string> all();  // a snapshot
  // A snapshot of the entries whose names `keep` accepts.
  static std::map<std::string, std::string> matching(const std::function<bool(const std::string&)>& keep);
};

}  // namespace platform
