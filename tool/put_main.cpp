#include "PutCommand.h"
#include "ProcessSetup.h"

int main(int argc, char** argv) {
    d88::setUpProcess();
    return d88::runPutCommand(argc, argv);
}
