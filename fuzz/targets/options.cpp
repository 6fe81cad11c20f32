// An option file (".zelk-opts" and the like) and the command line it adds to:
// the file's lines, interpolated, are the arguments that the launcher's option
// table parses.
#include "FuzzInput.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/internal/ZelkCliConfig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = zelk::fuzz::scratchFile(".zelk-opts", zelk::fuzz::textOf(data, size));
  const zelk::client::ClientUtil::Env env{{"HOME", "/home/u"}, {"PWD", "/w"}, {"WORKSPACE", "/w"}, {"X", "$X"}};
  zelk::fuzz::tolerateOwnFailures([&] {
    std::vector<std::string> args = zelk::client::ClientUtil::readOptsFileLines(file, env);
    auto parsed = zelk::internal::ZelkCliConfig::parse(args);
    if (auto* success = std::get_if<0>(&parsed)) success->value.toString();
  });
  return 0;
}
