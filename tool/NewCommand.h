// d88new: writes a new one-disk image, formatted.
#pragma once

namespace d88 {

// Runs d88new with the program's arguments; returns the exit status.
int runNewCommand(int argc, char** argv);

}  // namespace d88
