#include "zelk/launcher/Tput.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/Io.hpp"
#include "platform/Process.hpp"

namespace zelk::launcher {

namespace {

std::string readAll(platform::Descriptor& fd) {
  std::string out;
  char buffer[512];
  while (size_t n = platform::readSome(fd.get(), buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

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
  std::string output = readAll(tput.outputPipe());
  if (tput.waitFor() != 0) throw lang::RuntimeException("tput failed");
  return parseInt(toolbox::trimAsciiSpace(output));
}

}  // namespace zelk::launcher
