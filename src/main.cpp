#include "zelk/launcher/ZelkLauncherMain.hpp"

int main(int argc, char** argv) { return zelk::launcher::ZelkLauncherMain::main(argc, argv); }
