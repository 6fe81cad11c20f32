/*
 * Redirecting either standard input or standard output makes the answer false.
 */
#include "platform/Console.hpp"

#include <unistd.h>

namespace platform {

bool hasInteractiveConsole() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
