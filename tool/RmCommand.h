// The d88rm command: deletes files and empty FAT subdirectories from the
// file system of one disk of an image, by the paths d88cut --files writes
// them to, all of them or none.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first). Returns the
// exit status: 0 when every name was deleted, 1 for a refusal (nothing is
// written then), 2 for a usage error.
int runRmCommand(int argc, char** argv);

}  // namespace d88
