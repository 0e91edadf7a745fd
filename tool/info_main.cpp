#include <csignal>

#include "CutRun.h"
#include "DiskImageReader.h"
#include "InfoCommand.h"
#ifndef _WIN32
#include "SignalCleanup.h"
#endif

namespace {

d88::DiskImageReader reader;
unsigned char cutBuffer[d88::kCutBufferSize];

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A pipe closed early is reported as output that could not be written.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifndef _WIN32
    // SIGINT, SIGTERM and SIGHUP remove a map being written first.
    d88::installTemporaryCleanup();
#endif
    return d88::runInfoCommand(argc, argv, reader, cutBuffer);
}
