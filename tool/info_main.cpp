#include "InfoCommand.h"
#include "ProcessSetup.h"

int main(int argc, char** argv) {
    d88::setUpProcess();
    return d88::runInfoCommand(argc, argv);
}
