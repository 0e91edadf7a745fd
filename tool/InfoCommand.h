// The d88info command: shows what images hold and what d88cut would cut from
// them, as text, as one JSON document, or as a disk map, writing no file but
// the map.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first). Returns the
// exit status: 0 when every image could be read (or for --help and
// --version), 1 for a usage error, an image that could not be opened or
// read, or output that could not be written.
int runInfoCommand(int argc, char** argv);

}  // namespace d88
