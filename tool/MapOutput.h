// Where d88info and d88diff write a map: standard output for "-", else the
// file named, never over one of the images the map was drawn from.
#pragma once

#include <string>
#include <vector>

namespace d88 {

// Whether the command-line arguments a and b, neither "-", name the same
// file: by its identity (device and inode; on Windows volume and file index)
// where one exists, links followed, else by the paths made absolute and
// normalised.
bool namesSameFile(const char* a, const char* b);

// Writes svg to target, a command-line argument; images are the image
// paths given. False, with "PROGRAM: FILE: what failed" on standard error,
// when it could not.
bool writeMapOutput(const char* program, const char* target, const std::string& svg,
                    const std::vector<const char*>& images);

}  // namespace d88
