/*
 * Reserves the standard descriptors before the launcher runs and returns its exit code.
 */
#include "platform/StandardStreams.hpp"
#include "zelk/launcher/ZelkLauncherMain.hpp"

int main(int argc, char** argv) {
  platform::reserveStandardDescriptors();
  return zelk::launcher::ZelkLauncherMain::main(argc, argv);
}
