// A build header built to exhaust a YAML reader ends the run with a user error
// and exit code 1, in both places where the launcher reads the header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::Workspace;
using testing::ZelkRun;

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// The header lines after "zelk-jvm-version: system", each one YAML line.
struct Hostile {
  const char* what;
  std::string yaml;
  const char* names;  // a part of the message that says what was refused
};

std::vector<Hostile> hostileHeaders() {
  std::string laughs = "l0: &l0 [" + repeated("lol, ", 9) + "lol]\n";
  for (int i = 1; i <= 9; ++i)
    laughs += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [" +
              repeated("*l" + std::to_string(i - 1) + ", ", 4) + "*l" + std::to_string(i - 1) + "]\n";
  return {
      {"a recursive alias", "a: &x [1, *x]\n", "Recursive alias *x"},
      {"an alias bomb", laughs, "Aliases expand to more than"},
      {"many aliases of collections", "a: &x [1]\nb: [" + repeated("*x, ", 60) + "*x]\n",
       "Too many aliases of collections"},
      {"deep nesting", "a: " + repeated("[", 100000) + "\n", "Nesting deeper than"},
  };
}

// Without BSP the header is read inside the caught part of the run, which
// prints the user error alone; with --bsp it is read before, and the failure
// leaves the launcher unhandled.
TEST(HostileHeaderEndToEnd, EndsTheRunWithAUserErrorAndExitCode1) {
  struct Mode {
    std::vector<std::string> args;
    std::string errStart;
  } modes[] = {
      {{"--no-daemon", "print:never"}, "Failed parsing build header: "},
      {{"--bsp", "main"}, "Exception in thread \"main\" zelk.api.daemon.ZelkException: Failed parsing build header: "},
  };
  for (const Mode& mode : modes) {
    for (const Hostile& h : hostileHeaders()) {
      Workspace ws("zelk-jvm-version: system\n" + h.yaml);
      ZelkRun run = ws.run(mode.args);
      EXPECT_EQ(run.code, 1) << h.what << " " << mode.args[0];
      EXPECT_EQ(run.out, "") << h.what << " " << mode.args[0];
      EXPECT_THAT(run.err, StartsWith(mode.errStart)) << h.what << " " << mode.args[0];
      EXPECT_THAT(run.err, HasSubstr(h.names)) << h.what << " " << mode.args[0];
      EXPECT_THAT(run.err, Not(HasSubstr("Zelk launcher failed"))) << h.what << " " << mode.args[0];
    }
  }
}

}  // namespace
}  // namespace zelk::launcher
