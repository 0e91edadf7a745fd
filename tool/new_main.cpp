#include "NewCommand.h"
#include "ProcessSetup.h"

int main(int argc, char** argv) {
    d88::setUpProcess();
    return d88::runNewCommand(argc, argv);
}
