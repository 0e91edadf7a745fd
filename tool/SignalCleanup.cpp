#include "SignalCleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace d88 {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler only while the flag is set; the flag is cleared
// before they change and set again once they are whole.
int pendingDirectory = AT_FDCWD;
std::string pendingTemporary;
bool pendingChecked = false;
dev_t pendingDevice = 0;
ino_t pendingInode = 0;
volatile std::sig_atomic_t pending = 0;

void record(int dir, const std::string& path, bool checked, dev_t device, ino_t inode) {
    pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pendingDirectory = dir;
    pendingTemporary = path;
    pendingChecked = checked;
    pendingDevice = device;
    pendingInode = inode;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending = 1;
}

sigset_t cleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

void removeTemporaryAndEnd(int signal) {
    if (pending != 0) {
        struct stat named {};
        const bool ours =
            !pendingChecked ||
            (::fstatat(pendingDirectory, pendingTemporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
             named.st_dev == pendingDevice && named.st_ino == pendingInode);
        if (ours) ::unlinkat(pendingDirectory, pendingTemporary.c_str(), 0);
    }
    // SA_RESETHAND has put the default action back; the signal raised here
    // stays blocked until the handler returns, and then ends the process.
    ::raise(signal);
}

}  // namespace

void installTemporaryCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_mask = cleanupSignals();
    action.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant in glibc
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

CleanupSignalsHeld::CleanupSignalsHeld() {
    const sigset_t held = cleanupSignals();
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void recordTemporary(int dir, const std::string& path) { record(dir, path, false, 0, 0); }

void recordTemporary(int dir, const std::string& path, dev_t device, ino_t inode) {
    record(dir, path, true, device, inode);
}

void forgetTemporary() { pending = 0; }

}  // namespace d88
