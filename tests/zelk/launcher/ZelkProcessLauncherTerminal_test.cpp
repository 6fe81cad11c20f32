#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

#include "base/lang/Throwable.hpp"
#include "platform/Descriptor.hpp"
#include "platform/Process.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/JLineNativeLoader.hpp"
#include "zelk/launcher/Redirected.hpp"
#include "zelk/launcher/Tput.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {
namespace {

namespace fs = std::filesystem;

// A folder with a `tput` script, for PATH.
fs::path fakeTput(const api::testing::TempFolder& tmp, const std::string& name, const std::string& body) {
  fs::path dir = tmp.mkdirs(name);
  // The stream is a temporary, so the script is written and closed when this statement ends. Linux
  // refuses to execute a file that is still open for writing.
  std::ofstream(dir / "tput") << "#!/bin/sh\n" << body << "\n";
  // A newly written file has no execute permission, which a PATH lookup needs.
  fs::permissions(dir / "tput", fs::perms::owner_all);
  return dir;
}

// Replaces PATH as a whole, so scripts run under it are limited to shell built-ins such as echo
// and printf. PATH must be set beforehand, since its old value is copied into a string before
// setenv can overwrite it.
class PathSetTo {
 public:
  explicit PathSetTo(const fs::path& dir) : old_(std::getenv("PATH")) { ::setenv("PATH", dir.c_str(), 1); }
  ~PathSetTo() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// The parsed number as text, or the failure's text form.
std::string tputOutcome(const std::string& query) {
  try {
    return std::to_string(getTerminalDim(query, false));
  } catch (const lang::Throwable& e) {
    return e.toString();
  }
}

TEST(TerminalDim, RunsTputAndParsesItsOutput) {
  api::testing::TempFolder tmp;
  struct Case {
    std::string script;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"[ \"$1\" = lines ] && echo ' 100'", "100"},
      {"printf '%s' -7", "-7"},
      {"echo 12; exit 1", "java.lang.RuntimeException: tput failed"},
      {"echo abc", "java.lang.NumberFormatException: For input string: \"abc\""},
      {"echo 99999999999", "java.lang.NumberFormatException: For input string: \"99999999999\""},
      {"echo", "java.lang.NumberFormatException: For input string: \"\""},
  };
  for (const Case& c : cases) {
    PathSetTo path(fakeTput(tmp, "tput" + std::to_string(&c - &cases[0]), c.script));
    EXPECT_EQ(tputOutcome("lines"), c.outcome) << c.script;
  }
  PathSetTo empty(tmp.mkdirs("no-tput"));
  EXPECT_EQ(tputOutcome("cols").rfind("java.io.IOException: Cannot run program \"tput\"", 0), 0u);
}

TEST(TerminalDims, UnknownWithoutAConsoleAndNothingInstalled) {
  api::testing::TempFolder tmp;
  fs::path cache = tmp.mkdirs("no-console-cache");
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  fs::path out = tmp.mkdirs("no-console") / "out";
  platform::Descriptor file(::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  DaemonRpc::TerminalDimsResult dims;
  {
    // Descriptor 1 is a regular file while the size is read, so there is no terminal to ask.
    testing::Redirected notATerminal(1, file.get());
    dims = ZelkProcessLauncher::getTerminalDims();
  }
  EXPECT_EQ(dims, DaemonRpc::TerminalDimsResult{});
  // The native library would be unpacked below this folder, so an empty one shows that the probe
  // gave up before that.
  EXPECT_TRUE(fs::is_empty(cache));
  ::unsetenv("XDG_CACHE_HOME");
}

// Run by the test below inside a pseudo-terminal: writes what the probe saw.
TEST(TerminalDimsUnderATerminal, Report) {
  const char* report = std::getenv("ZELK_TERMINAL_REPORT");
  if (!report) GTEST_SKIP() << "runs only inside the pseudo-terminal of TerminalDims.RealSizeUnderAPseudoTerminal";
  std::ofstream(report) << json::write(ZelkProcessLauncher::getTerminalDims()) << "\n"
                        << platform::SystemProperties::get("library.jline.path", "-") << "\n"
                        << platform::SystemProperties::get("library.jline.name", "-") << "\n";
}

TEST(TerminalDims, RealSizeUnderAPseudoTerminal) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("pty");
  fs::path report = dir / "report", marker = dir / "tput-ran";
  fs::path tput = fakeTput(tmp, "pty-tput", "touch " + marker.string() + "; echo 1");
  platform::ProcessSetup processSetup;
  processSetup.command = {"script", "-qec",
                          "stty cols 123 rows 45; exec " + std::string(ZELK_TEST_BINARY_DIR) +
                              "/tests/zelk_tests --gtest_filter=TerminalDimsUnderATerminal.Report",
                          "/dev/null"};
  processSetup.environment = {{"ZELK_TERMINAL_REPORT", report.string()},
                              {"XDG_CACHE_HOME", (dir / "cache").string()},
                              {"PATH", tput.string() + ":" + std::getenv("PATH")}};
  processSetup.input = platform::Redirect::null();
  processSetup.output = platform::Redirect::null();
  ASSERT_EQ(platform::Process::start(processSetup).waitFor(), 0);
  std::ifstream in(report);
  std::string dims, path, name;
  std::getline(in, dims);
  std::getline(in, path);
  std::getline(in, name);
  EXPECT_EQ(dims, R"({"width":123,"height":45})");
  fs::path version = dir / "cache" / "zelk" / "jline" / "3.29.0";
  EXPECT_EQ(path, version.string());
  EXPECT_EQ(name, "libjlinenative.so");
  EXPECT_TRUE(fs::exists(version / "Linux" / "x86_64" / "libjlinenative.so"));
  EXPECT_FALSE(fs::exists(marker));  // the native size answered; tput never ran
}

}  // namespace
}  // namespace zelk::launcher
