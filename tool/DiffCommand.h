// The d88diff command: compares two D88 images disk by disk and says what
// differs, as text, as JSON, or as an SVG map of one disk's differences.
#pragma once

namespace d88 {

// Runs the command on an argument vector (program name first). Returns the
// exit status as cmp and diff give it: 0 when nothing differs (the order of
// sectors within a track aside), 1 when anything does, 2 for trouble (a
// usage error, an image that cannot be opened or read, output that cannot
// be written).
int runDiffCommand(int argc, char** argv);

}  // namespace d88
