#include "SignalCleanup.h"

#include <unistd.h>

namespace d88 {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Changed only while the signals are held, so the handler reads it whole.
std::string pendingTemporary;

sigset_t cleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

void removeTemporaryAndEnd(int signal) {
    if (!pendingTemporary.empty()) ::unlink(pendingTemporary.c_str());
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

void recordTemporary(const std::string& path) { pendingTemporary = path; }

void forgetTemporary() { pendingTemporary.clear(); }

}  // namespace d88
