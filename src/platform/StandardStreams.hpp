#pragma once

#include <iosfwd>

// Standard descriptors 0, 1 and 2 that the launcher was started without
// (`zelk task <&-`, as cron or a service manager may start it), and the
// standard error as a stream.
namespace platform {

// Opens /dev/null onto each of 0, 1 and 2 that is closed, so that no file,
// lock or connection the launcher opens later takes a standard stream's
// number: input from a closed 0 is at its end, output for a closed 1 or 2 is
// dropped, and children get /dev/null there too. Call it first thing.
void reserveStandardDescriptors();

// Whether `fd` (0, 1 or 2) was closed when reserveStandardDescriptors ran.
bool wasClosedAtStart(int fd);

// Descriptor 2 as a stream that writes each text whole and at once, through
// writeAll (so a descriptor that another process made non-blocking waits for
// a slow reader instead of losing the rest); made on first use. The launcher
// writes its standard streams through this or writeAll: the streams of
// <iostream> would cost every command their construction at start-up.
std::ostream& standardError();

}  // namespace platform
