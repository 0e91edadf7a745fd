// The d88cut command: checks its arguments, opens the image, selects its
// first disk and makes every built-in cut into a sink. A disk that holds a
// file system is said so first, with the --files command for its files.
#pragma once

#include <string>

#include "DirectorySink.h"
#include "DiskImageReader.h"
#include "OutputSink.h"

namespace d88 {

// Runs the command on an argument vector (program name first) with the sink
// the files go to. Returns the exit status: 0, also for --help and --version
// and for an image from which not one run could be read; 1 for a wrong
// argument count, an image that cannot be opened or read, a disk it does not
// hold, or an output file or standard output that could not be written;
// with --files, as cutFiles says.
int runCutCommand(int argc, char** argv, OutputSink& sink);

// The same into the current directory, where no file is written over the
// image being read: that output fails, the others are still written.
int runCutCommand(int argc, char** argv, DirectorySink& sink);

// The cuts of disk of the image the reader reads, announced on standard
// output; image names it in messages. Returns the exit status as above.
int cutImage(DiskImageReader& reader, const std::string& image, OutputSink& sink, int disk = 0);

// The files of the file system on disk, announced on standard output, FAT
// subdirectories made as directories. Returns 0 when every file was written
// whole, 1 when any was short or could not be written (the others are still
// written), when the listing stopped short (the files listed are still
// written), when the image cannot be read, or when the disk holds no file
// system the tool knows.
int cutFiles(DiskImageReader& reader, const std::string& image, int disk, OutputSink& sink);

}  // namespace d88
