// A POM and what resolution makes of it: parents, imports, profiles and
// ${...} properties, with the same text served for every POM it leads to.
#include "FuzzInput.hpp"
#include "ResolverInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(zelk::fuzz::textOf(data, size));
  zelk::fuzz::ServedSource source([&](const std::string& path) -> std::optional<std::string> {
    if (path.ends_with(".pom")) return text;
    return std::nullopt;
  });
  zelk::fuzz::tolerateOwnFailures([&] { zelk::fuzz::resolveModule("1.0", source); });
  return 0;
}
