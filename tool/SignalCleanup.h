// Removal of the temporary file being written when SIGINT, SIGTERM or SIGHUP
// ends the process (POSIX systems). The process still ends by the signal,
// with the status its default action gives.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace d88 {

// Installs the handler for each of the three signals that is not ignored:
// one ignored at start-up, as under nohup, stays ignored.
void installTemporaryCleanup();

// Holds the three signals back for its lifetime. A temporary is created and
// recorded under it, so that no signal falls between the two steps and the
// handler never sees the record half changed.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The temporary a signal removes, at most one at a time: path within the
// directory descriptor dir (AT_FDCWD: the current directory), which stays
// open while it is recorded. Recorded by name alone only while the signals
// are held, right after it was created; with the identity of its file at
// any time, before the name is given to it: the handler then removes it
// only where that name holds that file.
void recordTemporary(int dir, const std::string& path);
void recordTemporary(int dir, const std::string& path, dev_t device, ino_t inode);
void forgetTemporary();

}  // namespace d88
