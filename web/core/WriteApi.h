// The page's interface for making and changing disks, bound to JavaScript
// with embind as a module of its own (d88cut-write), loaded only when the
// page first makes or changes a disk. Every function is d88new's, d88put's,
// d88rm's or d88conv's own code over bytes in memory: the same inputs give
// the same bytes, and a refusal the same words, without the program's name.
// Nothing is kept between calls, and nothing here prints.
//
// A refusal is {file, why, kind}: the file its line names, the words after
// that name, and the kind of refusal ("no_room", "name", ...; see
// change/ChangeWords.cpp, and "address" or "type" for a field the page took).
#pragma once

#include <string>

#include <emscripten/val.h>

namespace d88web {

// A new image of one disk of the format named (the reading core's
// blankFormats() lists them), as d88new --format FORMAT
// writes it: {bytes, refusal: null}, or {bytes: null, refusal} for a name
// that is no format's.
emscripten::val newDisk(const std::string& format);

// The type d88put gives each of names on disk 0 of image when none is given:
// {fileSystem: the format's code or null, types: ["bas" | "asc" | "bin"]};
// types is empty unless the file system records types.
emscripten::val putDefaults(const emscripten::val& image, const emscripten::val& names);

// Puts files into disk 0 of image (named imageName), in order, as d88put
// IMAGE FILE... does without --force; files is [{name, bytes, date, type,
// load, exec}]: date the local time's {year, month (1 to 12), day, hour,
// minute, second}; type "bas", "asc", "bin" or null; load and exec an
// address as --load takes it, or null. Answers {bytes, refusal}: the changed
// image, or null and why not.
emscripten::val putFiles(const emscripten::val& image, const std::string& imageName, const emscripten::val& files);

// Deletes the file at path (as d88cut --files writes it) from disk 0, as
// d88rm IMAGE PATH does without --force: {bytes, refusal}.
emscripten::val removeFile(const emscripten::val& image, const std::string& imageName, const std::string& path);

// Disk 0 of image as d88conv makes it: kind "raw" (a raw sector image) or
// "hfe": {bytes, refusal}.
emscripten::val convertDisk(const emscripten::val& image, const std::string& imageName, const std::string& kind);

}  // namespace d88web
