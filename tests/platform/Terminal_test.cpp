#include "platform/Terminal.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Process.hpp"

namespace platform {
namespace {

constexpr const char* kProbe = "ZELK_TEST_CONSOLE_PROBE";
constexpr int kTerminal = 10;
constexpr int kNoTerminal = 11;

// Run as a child of itself: answers through its exit code.
TEST(Terminal, ProbeSeesATerminalOnlyWhenThereIsOne) {
  if (std::getenv(kProbe)) std::_Exit(hasConsole() ? kTerminal : kNoTerminal);

  const std::string self = std::string(ZELK_TEST_BINARY_DIR) + "/tests/zelk_tests";
  const std::string filter = "--gtest_filter=Terminal.ProbeSeesATerminalOnlyWhenThereIsOne";

  ProcessSetup piped;
  piped.command = {self, filter};
  piped.environment = {{kProbe, "1"}};
  piped.input = Redirect::null();
  piped.output = Redirect::null();
  EXPECT_EQ(Process::start(piped).waitFor(), kNoTerminal);

  // `script` gives the child a terminal for both streams.
  ProcessSetup terminal = piped;
  terminal.command = {"script", "-qec", self + " " + filter, "/dev/null"};
  EXPECT_EQ(Process::start(terminal).waitFor(), kTerminal);
}

}  // namespace
}  // namespace platform
