// The page's interface to the core, bound to JavaScript with embind and
// called from the Web Worker: reading an image, all that the page needs to
// show it, fetched with the page. Every answer is a plain JavaScript value
// built here and owned by JavaScript: strings, numbers and Uint8Arrays
// copied once out of the module's memory. Nothing is kept between calls, and
// nothing here prints: the hashes and the whole JSON report are the report
// module's (ReportApi.h). maxImageSize() is ImageBytes.h's,
// fileSystemNames() FileSystemNames.h's.
#pragma once

#include <string>

#include <emscripten/val.h>

namespace d88web {

// The formats of d88new in its order, by name: the page offers them before
// it loads the module that makes disks (WriteApi.h).
emscripten::val blankFormats();

// Reads one image: bytes is a Uint8Array, name the file's name, UTF-8, as the
// report shows it. Returns an object with
//   status:     "done" (the report, every file that could be cut and every
//               file of the disks' file systems), or why no file was cut:
//               "empty", "too_large", "no_disk" (shorter than one disk
//               header), "cannot_read" (never from memory) or
//               "nothing_to_cut" (no run's first sector could be read, and
//               no disk holds a file system with a file);
//   outline:    for done and nothing_to_cut, d88info --json's document
//               without the hashes, the tracks' sector listings, the cuts' lists of
//               sectors read and the file systems' lists of sectors: the
//               disks, their tracks, their file systems' files, and every
//               cut's outcome and first unread sector, as d88info writes
//               them; else null;
//   maps:       one per disk, in order: its map model as JSON, UTF-8 bytes
//               (Uint8Array), as report/MapJson.h describes it: every
//               sector with its facts, states and cuts, for the page to draw
//               and to show a sector from; empty unless done or
//               nothing_to_cut;
//   files:      [{name, bytes}] in d88cut's order, each file exactly as
//               d88cut writes it; empty unless done;
//   diskFiles:  one per disk: null without a file system, else {files:
//               [{path, bytes, length}], directories: [path]}, each file as
//               d88cut --files --disk N writes it at that relative path, in
//               the listing's order, and every directory it makes; empty
//               unless done. A file's bytes are those read from the image,
//               its length what d88cut writes: longer for a short file, whose
//               zero fill is not made.
emscripten::val readImage(const emscripten::val& bytes, const std::string& name);

}  // namespace d88web
