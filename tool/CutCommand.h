// The d88cut command: checks its arguments, opens the image, selects its
// first disk and makes every built-in cut into the current directory.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first) and returns the
// exit status: 0, or 1 for a wrong argument count, an image that cannot be
// opened, or an output file or standard output that could not be written.
int runCutCommand(int argc, char** argv);

}  // namespace d88
