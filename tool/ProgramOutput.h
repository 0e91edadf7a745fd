// What both commands say of themselves: the name they were run by, and
// whether standard output took everything written to it.
#pragma once

#include <string>

namespace d88 {

// The program's name from the argument vector, printable, or fallback when
// the vector has none.
std::string programName(int argc, char** argv, const char* fallback);

// Flushes standard output; false, with "PROGRAM: standard output: cannot
// write" on standard error, when it could not take everything.
bool flushedStdout(const char* program);

}  // namespace d88
