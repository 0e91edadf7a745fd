#include <csignal>

#include "CutCommand.h"
#include "CutRun.h"
#include "DirectorySink.h"
#include "DiskImageReader.h"
#ifndef _WIN32
#include "SignalCleanup.h"
#endif

namespace {

// The process's one reader and cut buffer; they live until exit, which
// closes the image.
d88::DiskImageReader reader;
unsigned char cutBuffer[d88::kCutBufferSize];

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed pipe on standard output is reported, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifndef _WIN32
    // SIGINT, SIGTERM and SIGHUP remove the file being written first.
    d88::installTemporaryCleanup();
#endif
    d88::DirectorySink sink;
    return d88::runCutCommand(argc, argv, reader, cutBuffer, sink);
}
