// The d88cut command: checks its arguments, opens the image, selects its
// first disk and makes every built-in cut into a sink.
#pragma once

#include <string>

#include "DiskImageReader.h"
#include "OutputSink.h"

namespace d88 {

// Runs the command on an argument vector (program name first) with the sink
// the files go to. Returns the exit status: 0, also for --help and --version
// and for an image from which not one run could be read; 1 for a wrong
// argument count, an image that cannot be opened or read, or an output file
// or standard output that could not be written.
int runCutCommand(int argc, char** argv, OutputSink& sink);

// The cuts of the image the reader reads, announced on standard output;
// image names it in messages. Returns the exit status as above.
int cutImage(DiskImageReader& reader, const std::string& image, OutputSink& sink);

}  // namespace d88
