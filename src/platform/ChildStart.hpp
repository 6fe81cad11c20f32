#pragma once

#include <string>
#include <utility>
#include <vector>

// The start of a child process: a vfork whose child side keeps to
// async-signal-safe calls on memory laid out before, until it runs the
// program.
namespace platform {

struct ChildStart {
  // dup2(from, to), in this order. A `from` that is no standard descriptor
  // is 3 or above, so that no move overwrites the source of a later one.
  std::vector<std::pair<int, int>> moves;
  std::string directory;  // empty: the launcher's working directory
  bool newSession = false;
  std::string program;                   // a name without "/" is looked up on the launcher's PATH
  std::vector<std::string> arguments;    // the program's own name first
  std::vector<std::string> environment;  // "NAME=value"
};

struct Started {
  int pid = -1;   // the running child, or -1
  int error = 0;  // when none: the errno of the step that failed
};

// Starts the child with the signal dispositions the launcher was started
// with, nothing blocked and no descriptor but 0, 1 and 2 open. Returns once
// the child runs the program, or has failed to and has been reaped.
Started startChild(const ChildStart& childStart);

}  // namespace platform
