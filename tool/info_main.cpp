#include "CutRun.h"
#include "DiskImageReader.h"
#include "InfoCommand.h"
#include "ProcessSetup.h"

namespace {

d88::DiskImageReader reader;
unsigned char cutBuffer[d88::kCutBufferSize];

}  // namespace

int main(int argc, char** argv) {
    d88::setUpProcess();
    return d88::runInfoCommand(argc, argv, reader, cutBuffer);
}
