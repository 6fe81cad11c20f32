#pragma once

namespace platform {

// The width in columns of the terminal on `fd`, or 0 when it reports none.
int terminalColumns(int fd);

}  // namespace platform
