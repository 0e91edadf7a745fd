#include "ProcessSetup.h"

#include <csignal>

#ifndef _WIN32
#include "SignalCleanup.h"
#endif

namespace d88 {

void setUpProcess() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifndef _WIN32
    installTemporaryCleanup();
#endif
}

}  // namespace d88
