// The d88cut command: checks its arguments, opens the image, selects its
// first disk and makes every built-in cut into the current directory.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first) and returns the
// exit status: 0, also for --help and --version and for an image from which
// not one run could be read; 1 for a wrong argument count, an image that
// cannot be opened, or an output file or standard output that could not be
// written.
int runCutCommand(int argc, char** argv);

}  // namespace d88
