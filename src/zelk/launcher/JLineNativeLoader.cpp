#include "zelk/launcher/JLineNativeLoader.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <random>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/OsNames.hpp"
#include "base/toolbox/Resources.hpp"
#include "base/toolbox/Uuid.hpp"
#include "platform/DynamicLibrary.hpp"
#include "platform/FileMove.hpp"
#include "platform/System.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/client/Versions.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;
using platform::SystemProperties;

std::atomic<bool> JLineNativeLoader::initialized_{false};

namespace {

using WindowSizeFunction = int (*)(int, int*, int*);
// A plain pointer shared between threads: it is written before the flag is stored, and readers
// load the flag first, which makes the write visible to them.
WindowSizeFunction windowSizeFunction = nullptr;
// Serializes initialization within this process only; other processes are handled by the move that
// never replaces a file.
std::mutex loaderLock;

bool isMac(const std::string& osName) {
  std::string os = toolbox::asciiLower(osName);
  return os.starts_with("mac") || os.starts_with("darwin");
}

fs::path absoluteFrom(const std::optional<std::string>& value, const std::string& variable) {
  // Unset, empty and relative values all fail here, and the message shows an unset one as empty
  // text.
  if (!value || value->empty() || !fs::path(*value).is_absolute())
    throw lang::IllegalArgumentException(variable + " is not an absolute path: " + value.value_or(""));
  return fs::path(*value);
}

fs::path cacheBase(const std::string& osName, const std::string& userHome, const JLineNativeLoader::Getenv& getenv) {
  if (toolbox::isWindowsName(osName)) return absoluteFrom(getenv("UserProfile"), "UserProfile") / ".cache" / "zelk";
  // A variable that is set but empty does not fall back to the home folder; it reaches the check
  // above and throws.
  if (auto xdg = getenv("XDG_CACHE_HOME")) return absoluteFrom(xdg, "XDG_CACHE_HOME") / "zelk";
  return fs::path(userHome) / ".cache" / "zelk";
}

// "Linux/x86_64" and the like.
std::string systemFolder(const std::string& osName, const std::string& osArch) {
  // The result must match the folder names of the embedded resources. An unlisted system keeps
  // only its letters and digits, so "My OS/2" becomes "MyOS2".
  std::string os;
  if (toolbox::isWindowsName(osName))
    os = "Windows";
  else if (isMac(osName))
    os = "Mac";
  else if (toolbox::asciiLower(osName).starts_with("linux"))
    os = "Linux";
  else if (toolbox::asciiLower(osName).starts_with("freebsd"))
    os = "FreeBSD";
  else
    std::copy_if(osName.begin(), osName.end(), std::back_inserter(os), [](unsigned char c) { return std::isalnum(c); });

  // "AMD64" becomes "x86_64", while an unlisted name passes through in lower case.
  std::string arch = toolbox::asciiLower(osArch);
  if (arch == "amd64" || arch == "x86_64" || arch == "x86-64" || arch == "em64t" || arch == "universal")
    arch = "x86_64";
  else if (arch == "x86" || arch == "i386" || arch == "i486" || arch == "i586" || arch == "i686" || arch == "pentium")
    arch = "x86";
  else if (arch == "aarch64" || arch == "arm64")
    arch = "arm64";
  else if (arch == "ppc64" || arch == "ppc64le")
    arch = "ppc64";
  return os + "/" + arch;
}

// libjlinenative.so, libjlinenative.jnilib or jlinenative.dll.
std::string libraryFileName(const std::string& osName) {
  if (toolbox::isWindowsName(osName)) return "jlinenative.dll";
  if (isMac(osName)) return "libjlinenative.jnilib";
  return "libjlinenative.so";
}

void writeNew(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw lang::IOException(file.string() + " (cannot create)");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the check after it also catches write errors that
  // appear only then.
  out.close();
  if (!out) throw lang::IOException(file.string() + " (cannot write)");
}

void install(const fs::path& temporary, const fs::path& libraryFile) {
  if (fs::exists(libraryFile)) return;
  platform::MoveOutcome outcome = platform::moveNoReplace(temporary, libraryFile, true);
  if (outcome == platform::MoveOutcome::AtomicUnsupported)
    outcome = platform::moveNoReplace(temporary, libraryFile, false);
  if (outcome == platform::MoveOutcome::AccessDenied && !fs::exists(libraryFile))
    throw lang::RuntimeException(std::nullopt, lang::Thrown::make(lang::AccessDeniedException(libraryFile.string())));
}

}  // namespace

JLineNativeLoader::JLineNativeLoader(const std::string& version)
    : JLineNativeLoader(version, SystemProperties::get("os.name", ""), SystemProperties::get("os.arch", ""),
                        SystemProperties::get("user.home", ""),
                        [](const std::string& name) { return platform::environmentVariable(name.c_str()); }) {}

JLineNativeLoader::JLineNativeLoader(const std::string& version, const std::string& osName, const std::string& osArch,
                                     const std::string& userHome, const Getenv& getenv)
    : versionFolder_(cacheBase(osName, userHome, getenv) / "jline" / version),
      libraryFile_(versionFolder_ / systemFolder(osName, osArch) / libraryFileName(osName)) {}

std::string JLineNativeLoader::resourceName() const {
  // For a library file ending in "Linux/x86_64/libjlinenative.so" this gives
  // "org/jline/nativ/Linux/x86_64/libjlinenative.so".
  return "org/jline/nativ/" + libraryFile_.parent_path().parent_path().filename().string() + "/" +
         libraryFile_.parent_path().filename().string() + "/" + libraryFile_.filename().string();
}

void JLineNativeLoader::loadSlow() const {
  fs::path temporary =
      libraryFile_.parent_path() / (libraryFile_.filename().string() + "-" + toolbox::Uuid::random().text());
  auto removeTemporary = [&] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  };
  try {
    fs::create_directories(libraryFile_.parent_path());
    std::optional<std::string_view> bytes = toolbox::Resources::find(resourceName());
    if (!bytes) throw lang::IOException("No native library for this system: resource " + resourceName() + " not found");
    writeNew(temporary, *bytes);
    install(temporary, libraryFile_);
  } catch (...) {
    removeTemporary();
    throw;
  }
  removeTemporary();
}

void JLineNativeLoader::doInitJLineNative() {
  std::lock_guard lock(loaderLock);
  // Checked under the lock, so a thread that waited for another's initialization returns without
  // loading again.
  if (initialized()) return;
  const std::optional<std::string>& version = client::Versions::jlineNativeVersion();
  if (!version) throw lang::RuntimeException("No jlineNativeVersion in Versions.buildinfo.properties");
  JLineNativeLoader loader(*version);
  if (!fs::exists(loader.libraryFile())) loader.loadSlow();
  SystemProperties::set("library.jline.path", loader.versionFolder().string());
  SystemProperties::set("library.jline.name", loader.libraryFile().filename().string());
  platform::DynamicLibrary library = platform::DynamicLibrary::load(fs::absolute(loader.libraryFile()));
  windowSizeFunction = reinterpret_cast<WindowSizeFunction>(library.symbol("jlinenative_window_size"));
  // Comes last: a failure in any earlier step leaves the flag false, and the next call tries
  // again.
  initialized_.store(true, std::memory_order_seq_cst);
}

std::optional<std::pair<int, int>> JLineNativeLoader::windowSize(int fd) {
  // Also guards the call below, as the function pointer is null until initialization has stored
  // it.
  if (!initialized()) return std::nullopt;
  int columns = 0, rows = 0;
  if (windowSizeFunction(fd, &columns, &rows) != 0) return std::nullopt;
  return std::make_pair(columns, rows);
}

}  // namespace zelk::launcher
