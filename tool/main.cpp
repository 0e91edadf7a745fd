#include "CutCommand.h"

int main(int argc, char** argv) { return d88::runCutCommand(argc, argv); }
