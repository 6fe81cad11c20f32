#pragma once

// Standard descriptors 0, 1 and 2 that the launcher was started without
// (`zelk task <&-`, as cron or a service manager may start it).
namespace platform {

// Opens /dev/null onto each of 0, 1 and 2 that is closed, so that no file,
// lock or connection the launcher opens later takes a standard stream's
// number: input from a closed 0 is at its end, output for a closed 1 or 2 is
// dropped, and children get /dev/null there too. Call it first thing.
void reserveStandardDescriptors();

// Whether `fd` (0, 1 or 2) was closed when reserveStandardDescriptors ran.
bool wasClosedAtStart(int fd);

}  // namespace platform
