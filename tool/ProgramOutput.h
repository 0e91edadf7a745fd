// What both commands share: the name they were run by, whether standard
// output took everything written to it, and the disk number --disk takes.
#pragma once

#include <string>

namespace d88 {

// The program's name from the argument vector, printable, or fallback when
// the vector has none.
std::string programName(int argc, char** argv, const char* fallback);

// Flushes standard output; false, with "PROGRAM: standard output: cannot
// write" on standard error, when it could not take everything.
bool flushedStdout(const char* program);

// A disk number: one or two digits; false for anything else.
bool parseDiskNumber(const char* text, int& disk);

// A disk number within the 64 disks an image can hold; false for anything
// else.
bool parseDisk(const char* text, int& disk);

}  // namespace d88
