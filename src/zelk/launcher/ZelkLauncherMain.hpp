#pragma once

namespace zelk::launcher {

struct ZelkLauncherMain {
  // The executable's entry: runs the launcher and returns the process's exit code.
  static int main(int argc, char** argv);
};

}  // namespace zelk::launcher
