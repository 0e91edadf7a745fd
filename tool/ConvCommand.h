// The d88conv command: makes the images other tools and real drives take
// from D88 disks (a raw sector image, an HFE file), takes one disk out of a
// multi-disk D88 file and joins several into one, refusing a target where
// the disk does not fit it.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first). Returns the
// exit status: 0 when OUT was written (or for --help and --version), 1 for
// a refusal (an input that cannot be read or does not fit, OUT that exists
// or is an input, OUT that cannot be written), 2 for a usage error.
int runConvCommand(int argc, char** argv);

}  // namespace d88
