#include "platform/System.hpp"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/lang/NeverDestroyed.hpp"

extern char** environ;

namespace platform {

namespace {

// Where an entry of the environment went in the map read from it: its member,
// or, for an entry that made none (no "=", or a name seen before), its text.
struct Origin {
  const Environment::value_type* member = nullptr;
  std::string text;
};

Environment readEnvironment(std::vector<Origin>* origins = nullptr) {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) {
      auto [member, added] = env.emplace(std::string(*e, static_cast<size_t>(eq - *e)), std::string(eq + 1));
      if (added) {
        if (origins) origins->push_back({&*member, {}});
        continue;
      }
    }
    if (origins) origins->push_back({nullptr, *e});
  }
  return env;
}

// The origins of the entries of the last environment read, to tell whether it
// has changed since: comparing the entries with them costs far less than
// building the map again, and keeps no second copy of the environment.
struct Snapshot {
  std::mutex mutex;
  std::vector<Origin> origins;
  std::shared_ptr<const Environment> env;
};
constinit zelk::lang::NeverDestroyed<Snapshot> keptSnapshot;
constinit Snapshot& snapshot = keptSnapshot.value;

bool sameEntry(const char* entry, const Origin& origin) {
  if (!origin.member) return origin.text == entry;
  const auto& [name, value] = *origin.member;
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=' &&
         value == entry + name.size() + 1;
}

bool unchanged(const std::vector<Origin>& origins) {
  size_t i = 0;
  for (char** e = environ; e && *e; ++e, ++i)
    if (i == origins.size() || !sameEntry(*e, origins[i])) return false;
  return i == origins.size();
}

}  // namespace

Environment environment() { return readEnvironment(); }

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::shared_ptr<const Environment> environmentSnapshot() {
  std::lock_guard<std::mutex> lock(snapshot.mutex);
  if (!snapshot.env || !unchanged(snapshot.origins)) {
    std::vector<Origin> origins;
    snapshot.env = std::make_shared<const Environment>(readEnvironment(&origins));
    snapshot.origins = std::move(origins);
  }
  return snapshot.env;
}

namespace {
bool sameFile(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

bool currentDirectoryExists() {
  std::vector<char> buf(4096);
  // A path too long for the buffer still names a directory that exists.
  return getcwd(buf.data(), buf.size()) != nullptr || errno != ENOENT;
}

std::string currentDirectory() {
  // The shell's $PWD keeps the links the user went through; use it when it
  // still names the working directory, as the JVM's user.dir does not resolve it either.
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  const char* pwd = std::getenv("PWD");
  // The same text names the same folder, and the working directory's text is
  // clean: the common case needs no look at the file system.
  if (pwd && std::strcmp(pwd, buf.data()) == 0) return buf.data();
  if (pwd && pwd[0] == '/' && sameFile(pwd, buf.data())) {
    std::string p(pwd);
    bool clean = p.find("/./") == std::string::npos && p.find("/../") == std::string::npos && !p.ends_with("/.") &&
                 !p.ends_with("/..");
    if (clean) return p;
  }
  return buf.data();
}

std::string userHome() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string userName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return "";
}

std::string osName() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  std::string sys = u.sysname;
  if (sys == "Darwin") return "Mac OS X";
  return sys;
}

std::string osArch() {
  utsname u{};
  if (uname(&u) != 0) return "amd64";
  std::string m = u.machine;
  if (m == "x86_64") return "amd64";
  if (m == "arm64") return "aarch64";
  return m;
}

std::string tempDirectory() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
