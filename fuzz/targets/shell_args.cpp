// The shell-style splitting of JVM option texts (zelk-jvm-opts values,
// JAVA_OPTS, JDK_JAVA_OPTIONS).
#include "FuzzInput.hpp"
#include "zelk/api/internal/ParseArgs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelk::fuzz::tolerateOwnFailures(
      [&] { zelk::api::internal::ParseArgs::parseShellArgs(zelk::fuzz::textOf(data, size)); });
  return 0;
}
