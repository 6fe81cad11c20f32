// The build header of a workspace: the "//|" lines of build.zelk (or the whole
// of build.zelk.yaml), read as YAML, each key's values interpolated; and the
// shortcut for plain "key: value" lines against the YAML library's reading.
#include <cstdlib>
#include <functional>

#include "FuzzInput.hpp"
#include "base/json/Codec.hpp"
#include "zelk/internal/HeaderYaml.hpp"
#include "zelk/internal/Util.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace {

std::filesystem::path workspaceWith(const std::string& folder, const std::string& buildFile, std::string_view text) {
  std::filesystem::create_directories(zelk::fuzz::scratchDir() / folder);
  zelk::fuzz::scratchFile(folder + "/" + buildFile, text);
  return zelk::fuzz::scratchDir() / folder;
}

void readKeys(const std::filesystem::path& workspace, const std::string& buildFile) {
  using zelk::launcher::ZelkProcessLauncher;
  for (const char* key : {"zelk-jvm-opts", "zelk-repositories"})
    zelk::fuzz::tolerateOwnFailures([&] { ZelkProcessLauncher::loadZelkConfig(key, workspace); });
  zelk::fuzz::tolerateOwnFailures([&] {
    zelk::internal::Util::readBooleanFromBuildHeader(workspace, "zelk-separate-bsp-output-dir", {buildFile});
  });
}

// The reading with the index of every node, or the failure's message.
std::string reading(std::optional<zelk::json::Value> (*read)(std::string_view), std::string_view text) {
  std::function<std::string(const zelk::json::Value&)> indexed = [&](const zelk::json::Value& value) {
    std::string out = std::to_string(value.index) + ":" + zelk::json::dump(zelk::json::toJson(value));
    for (const zelk::json::Value& item : value.items) out += " " + indexed(item);
    return out;
  };
  try {
    std::optional<zelk::json::Value> value = read(text);
    return value ? indexed(*value) : "<none>";
  } catch (const zelk::lang::Throwable& failure) {
    return "failed: " + failure.message().value_or("");
  }
}

void compareReadings(std::string_view text) {
  using zelk::internal::HeaderYaml;
  if (reading(&HeaderYaml::readFirstDocument, text) != reading(&HeaderYaml::readWithParser, text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = zelk::fuzz::textOf(data, size);
  compareReadings(text);
  readKeys(workspaceWith("lines", "build.zelk", text), "build.zelk");
  readKeys(workspaceWith("yaml", "build.zelk.yaml", text), "build.zelk.yaml");
  return 0;
}
