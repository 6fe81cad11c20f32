/*
 * Runs `tput` for one terminal dimension, reads its piped output to the end and parses the trimmed
 * text as a 32-bit integer.
 */
#include "zelk/launcher/Tput.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/Files.hpp"
#include "platform/Process.hpp"

namespace zelk::launcher {

namespace {

int parseInt(std::string_view text) {
  if (auto value = toolbox::parseInt32(text)) return *value;
  throw lang::NumberFormatException("For input string: \"" + std::string(text) + "\"");
}

}  // namespace

int getTerminalDim(const std::string& query, bool showErrors) {
  platform::ProcessSetup processSetup;
  processSetup.command = {"tput", query};
  processSetup.output = platform::Redirect::pipe();
  processSetup.error = showErrors ? platform::Redirect::inherit() : platform::Redirect::null();
  platform::Process tput = platform::Process::start(processSetup);
  platform::StopOnExit stopOnExit(tput.pid());
  // Read before the wait: a child blocked on a full pipe would never exit.
  std::string output = platform::readToEnd(tput.outputPipe().get());
  // Checked before the parse, so a failed run is not reported as a malformed number.
  if (tput.waitFor() != 0) throw lang::RuntimeException("tput failed");
  return parseInt(toolbox::trimAsciiSpace(output));
}

}  // namespace zelk::launcher
