// The JVM index, full ({os: {arch: {"jdk@name": {version: archive}}}}) and
// short ({name: {version: archive}}), and the JVM id looked up in it. The
// first line of the input is the id, the rest the index.
#include "FuzzInput.hpp"
#include "resolver/jvm/JvmId.hpp"
#include "resolver/jvm/JvmIndex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace resolver::jvm;
  const auto parts = zelk::fuzz::firstLineAndRest(zelk::fuzz::textOf(data, size));
  const std::string& id = parts.first;
  const std::string& index = parts.second;
  JvmRequest request{"zulu", "21", std::nullopt};
  zelk::fuzz::tolerateOwnFailures([&] { request = parseJvmId(id, "zulu"); });
  zelk::fuzz::tolerateOwnFailures(
      [&] { JvmIndex::fromFullJson(index).lookup(request.name, request.version, "linux", "amd64"); });
  zelk::fuzz::tolerateOwnFailures([&] {
    JvmIndex::fromShortJson(index, "linux", "amd64").lookup(request.name, request.version, "linux", "amd64");
  });
  return 0;
}
