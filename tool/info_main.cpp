#include "InfoCommand.h"

int main(int argc, char** argv) { return d88::runInfoCommand(argc, argv); }
