// The d88put command: puts files into the file system of one disk of an
// image, all of them or none, and replaces the image (or writes -o OUT) as
// every output is replaced.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first). Returns the
// exit status: 0 when every file went in, 1 for a refusal (nothing is
// written then), 2 for a usage error.
int runPutCommand(int argc, char** argv);

}  // namespace d88
