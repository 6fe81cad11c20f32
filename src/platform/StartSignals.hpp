#pragma once

// The signal dispositions the launcher was started with, which its children
// get back whatever the launcher sets up for itself meanwhile.
namespace platform {

// Whether `signal` was ignored when the process started (nohup, a shell's
// background job, a supervisor). Read before main runs.
bool ignoredAtStart(int signal);

// Gives SIGCHLD its default action, so that the launcher can wait for its
// own children also when it was started with SIGCHLD ignored (which would
// have the system reap them unseen). Call it first thing.
void restoreDefaultSigchld();

}  // namespace platform
