// Properties texts of the user's resolver configuration: the credentials
// file and the mirror file, both in the properties format.
#include "base/lang/Properties.hpp"
#include "FuzzInput.hpp"
#include "resolver/Credentials.hpp"
#include "resolver/Mirrors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(zelk::fuzz::textOf(data, size));
  zelk::fuzz::tolerateOwnFailures([&] { zelk::lang::readProperties(text); });
  zelk::fuzz::tolerateOwnFailures(
      [&] { resolver::readCredentialsFile(zelk::fuzz::scratchFile("credentials.properties", text)); });
  zelk::fuzz::tolerateOwnFailures([&] { resolver::parseMirrors(text); });
  return 0;
}
