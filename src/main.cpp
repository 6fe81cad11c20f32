#include "platform/StandardStreams.hpp"
#include "platform/StartSignals.hpp"
#include "zelk/launcher/ZelkLauncherMain.hpp"

int main(int argc, char** argv) {
  platform::reserveStandardDescriptors();
  platform::restoreDefaultSigchld();
  return zelk::launcher::ZelkLauncherMain::main(argc, argv);
}
