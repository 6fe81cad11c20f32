// The build header of a workspace: the "//|" lines of build.zelk (or the whole
// of build.zelk.yaml), read as YAML, each key's values interpolated.
#include "FuzzInput.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = zelk::fuzz::textOf(data, size);
  readKeys(workspaceWith("lines", "build.zelk", text), "build.zelk");
  readKeys(workspaceWith("yaml", "build.zelk.yaml", text), "build.zelk.yaml");
  return 0;
}
