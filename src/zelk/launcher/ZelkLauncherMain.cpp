#include "zelk/launcher/ZelkLauncherMain.hpp"

#include <cstdio>

namespace zelk::launcher {

int ZelkLauncherMain::main(int, char**) {
  std::fputs("zelk: the launcher flow is not built yet\n", stderr);
  return 1;
}

}  // namespace zelk::launcher
