#include "CutCommand.h"
#include "DirectorySink.h"
#include "ProcessSetup.h"

int main(int argc, char** argv) {
    d88::setUpProcess();
    d88::DirectorySink sink;
    return d88::runCutCommand(argc, argv, sink);
}
