// The launcher's own cache files: "zelk-daemon-classpath" and "java-home",
// each the JSON array [key, value], trusted only when it decodes.
#include "FuzzInput.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/launcher/CoursierCacheFiles.hpp"
#include "zelk/launcher/CoursierClient.hpp"

namespace {

using zelk::launcher::classPathFormat;
using zelk::launcher::classPathKey;
using zelk::launcher::CoursierClient;
using zelk::launcher::javaHomeKey;
namespace fs = std::filesystem;

// Stands for the resolution that a file that is not trusted leads to.
[[noreturn]] void computeAgain() { throw zelk::lang::RuntimeException("computed again"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = zelk::fuzz::textOf(data, size);
  zelk::fuzz::tolerateOwnFailures([&] {
    CoursierClient::cached<std::vector<std::string>>(
        zelk::fuzz::scratchFile("zelk-daemon-classpath", text), classPathKey("0.1.0", std::nullopt, {}),
        [](const std::vector<std::string>& files) {
          return std::all_of(files.begin(), files.end(), [](const std::string& file) { return fs::exists(file); });
        },
        []() -> std::vector<std::string> { computeAgain(); }, classPathFormat());
  });
  zelk::fuzz::tolerateOwnFailures([&] {
    CoursierClient::cached<fs::path>(
        zelk::fuzz::scratchFile("java-home", text), javaHomeKey("zulu:25", "0.0.4", {}),
        [](const fs::path& home) { return fs::is_directory(home); }, []() -> fs::path { computeAgain(); },
        zelk::api::JsonFormatters::pathReadWrite());
  });
  return 0;
}
