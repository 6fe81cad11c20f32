#include <string>

#include "base/lang/Throwable.hpp"
#include "platform/Io.hpp"
#include "platform/Process.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/launcher/JLineNativeLoader.hpp"
#include "zelk/launcher/TerminalDimsProbe.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace {

TerminalDimsProbe& probe() {
  static TerminalDimsProbe instance(&ZelkProcessLauncher::getNativeTerminalSize, &ZelkProcessLauncher::getTerminalDim);
  return instance;
}

std::string readAll(platform::Descriptor& fd) {
  std::string out;
  char buffer[512];
  while (size_t n = platform::readSome(fd.get(), buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

int parseInt(const std::string& text) {
  try {
    size_t used = 0;
    long long value = std::stoll(text, &used, 10);
    bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+');
    if (plain && used == text.size() && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int>(value);
  } catch (const std::exception&) {
  }
  throw lang::NumberFormatException("For input string: \"" + text + "\"");
}

}  // namespace

DaemonRpc::TerminalDimsResult ZelkProcessLauncher::getTerminalDims() { return probe().dims(constants::Util::hasConsole()); }

bool ZelkProcessLauncher::tputExists() { return probe().tputExists(); }

std::optional<std::pair<int, int>> ZelkProcessLauncher::getNativeTerminalSize() {
  if (!JLineNativeLoader::initialized()) JLineNativeLoader::doInitJLineNative();
  if (!constants::Util::hasConsole()) return std::nullopt;
  try {
    if (auto size = JLineNativeLoader::windowSize(1)) return size;
    return JLineNativeLoader::windowSize(0);
  } catch (...) {
    return std::nullopt;
  }
}

int ZelkProcessLauncher::getTerminalDim(const std::string& query, bool showErrors) {
  platform::ProcessSpec processSpec;
  processSpec.command = {"tput", query};
  processSpec.output = platform::Redirect::pipe();
  processSpec.error = showErrors ? platform::Redirect::inherit() : platform::Redirect::null();
  platform::Process tput = platform::Process::start(processSpec);
  platform::StopOnExit stopOnExit(tput.pid());
  std::string output = readAll(tput.outputPipe());
  if (tput.waitFor() != 0) throw lang::RuntimeException("tput failed");
  return parseInt(trim(output));
}

}  // namespace zelk::launcher
