/*
 * Keeps a process-wide map of named strings behind one mutex, built on first use from the values
 * System.hpp supplies. Readers and writers reach it through table(), lock it while they work, and
 * return copies, so no caller holds a reference into the map. The user's name is filled in late:
 * reads that could show it settle it first, and a set or remove marks it settled so that a later
 * lookup cannot undo the change.
 */
#include "platform/SystemProperties.hpp"

#include <mutex>

#include "platform/System.hpp"

namespace platform {

namespace {

// The user's name asks the password database, which few runs need: it is
// looked up when first read (unless set before).
constexpr const char* kUserName = "user.name";

struct Table {
  std::mutex mutex;
  std::map<std::string, std::string> entries;
  bool userNameSettled = false;

  Table() {
    entries = {
        {"os.name", osName()},
        {"os.arch", osArch()},
        {"user.home", userHome()},
        {"user.dir", currentDirectory()},
        {"java.io.tmpdir", tempDirectory()},
        {"file.separator", "/"},
        {"path.separator", ":"},
        {"line.separator", "\n"},
    };
  }

  // Call with the mutex held.
  void settleUserName() {
    if (userNameSettled) return;
    entries[kUserName] = userName();
    userNameSettled = true;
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
  if (name == kUserName) t.settleUserName();
  auto it = t.entries.find(name);
  if (it == t.entries.end()) return std::nullopt;
  return it->second;
}

std::string SystemProperties::get(const std::string& name, const std::string& fallback) {
  // The fallback stands in only for a missing name; an entry with an empty value is returned as it
  // is.
  return get(name).value_or(fallback);
}

void SystemProperties::set(const std::string& name, const std::string& value) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (name == kUserName) t.userNameSettled = true;
  t.entries[name] = value;
}

void SystemProperties::remove(const std::string& name) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Without this the next read would look the name up and bring the removed entry back.
  if (name == kUserName) t.userNameSettled = true;
  t.entries.erase(name);
}

std::map<std::string, std::string> SystemProperties::all() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.settleUserName();
  return t.entries;
}

std::map<std::string, std::string> SystemProperties::matching(const std::function<bool(const std::string&)>& keep) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // `keep` runs with the mutex held, and the mutex is not recursive, so `keep` must not call
  // SystemProperties itself.
  if (keep(kUserName)) t.settleUserName();
  std::map<std::string, std::string> kept;
  for (const auto& [name, value] : t.entries)
    if (keep(name)) kept.emplace(name, value);
  return kept;
}

}  // namespace platform
