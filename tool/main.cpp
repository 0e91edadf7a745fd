#include "CutCommand.h"
#include "CutRun.h"
#include "DirectorySink.h"
#include "DiskImageReader.h"
#include "ProcessSetup.h"

namespace {

// The process's one reader and cut buffer; they live until exit, which
// closes the image.
d88::DiskImageReader reader;
unsigned char cutBuffer[d88::kCutBufferSize];

}  // namespace

int main(int argc, char** argv) {
    d88::setUpProcess();
    d88::DirectorySink sink;
    return d88::runCutCommand(argc, argv, reader, cutBuffer, sink);
}
