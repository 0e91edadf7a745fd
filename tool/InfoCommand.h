// The d88info command: shows what an image holds and what d88cut would cut
// from it, without writing any file.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first) and returns the
// exit status: 0 when the image could be opened (or for --help and
// --version), 1 for a wrong argument count or an image that cannot be opened.
int runInfoCommand(int argc, char** argv);

}  // namespace d88
