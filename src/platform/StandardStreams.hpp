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

// Sends std::cout to descriptor 1 and std::cerr and std::clog to 2, each
// text written at once through writeAll, so that a standard stream whose open
// file another process made non-blocking waits for a slow reader: the C
// library's streams drop the rest of a write that meets a full pipe. Code of
// the launcher that writes the standard streams uses these or writeAll.
void writeStandardStreamsWhole();

}  // namespace platform
