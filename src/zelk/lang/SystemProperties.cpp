/*
 * Keeps one process-wide table of named texts, filled from the platform on first use and
 * changeable afterwards. Each access locks the table's mutex, and results leave as copies, so no
 * caller holds a reference into the map.
 */
#include "zelk/lang/SystemProperties.hpp"

#include <mutex>

#include "platform/System.hpp"

namespace zelk::lang {

namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, std::string> entries;

  // Values are taken once, at the first access: a later change of the working directory does not
  // alter user.dir.
  Table() {
    entries = {
        {"os.name", platform::osName()},
        {"os.arch", platform::osArch()},
        {"user.home", platform::userHome()},
        {"user.name", platform::userName()},
        {"user.dir", platform::currentDirectory()},
        {"java.io.tmpdir", platform::tempDirectory()},
        {"file.separator", "/"},
        {"path.separator", ":"},
        {"line.separator", "\n"},
    };
  }
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

std::optional<std::string> SystemProperties::get(const std::string& name) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(name);
  if (it == t.entries.end()) return std::nullopt;
  return it->second;
}

std::string SystemProperties::get(const std::string& name, const std::string& fallback) {
  // Must not lock here, because get(name) does and std::mutex is not recursive.
  return get(name).value_or(fallback);
}

void SystemProperties::set(const std::string& name, const std::string& value) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.entries[name] = value;
}

void SystemProperties::remove(const std::string& name) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.entries.erase(name);
}

std::map<std::string, std::string> SystemProperties::all() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.entries;
}

}  // namespace zelk::lang
