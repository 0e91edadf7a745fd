#include "ProcessSetup.h"
#include "RmCommand.h"

int main(int argc, char** argv) {
    d88::setUpProcess();
    return d88::runRmCommand(argc, argv);
}
