// The page's interface to the core, bound to JavaScript with embind and
// called from the Web Worker. Every answer is a plain JavaScript value built
// here and owned by JavaScript: strings, numbers and Uint8Arrays copied once
// out of the module's memory. Between a readImage and the takeReport after
// it the image and its report are kept, so that the page can show the image
// before the hashes are computed and the whole JSON report is written;
// nothing else is kept, and nothing here prints.
#pragma once

#include <cstddef>
#include <string>

#include <emscripten/val.h>

namespace d88web {

// The largest image the page takes, in bytes.
std::size_t maxImageSize();

// The largest JSON report readImage hands out, in bytes; a larger one is
// only measured.
std::size_t reportLimit();

// The file systems the core reads, in the order it tries them: an object of
// their names, as people write them, by the code the reports give them
// ({"fat12": "FAT12", ...}).
emscripten::val fileSystemNames();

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

// Compares two images as d88diff does: bytesA and bytesB are Uint8Arrays,
// nameA and nameB the files' names, UTF-8, as the comparison shows them.
// Nothing is kept. Returns an object with
//   status: "done" when both images were read, else why one could not be,
//           in readImage's words: "empty", "too_large", "no_disk" or
//           "cannot_read";
//   side:   null when done, else the image that could not be read, "a" or
//           "b" (A when neither could);
//   report: when done, d88diff --json's document, else null;
//   maps:   when done, one per disk of the comparison (disk 0 to the last
//           disk of either image): its difference map as JSON, UTF-8 bytes
//           (Uint8Array), as report/DiffMapJson.h describes it; else empty.
emscripten::val compareImages(const emscripten::val& bytesA, const std::string& nameA, const emscripten::val& bytesB,
                              const std::string& nameB);

// Hashes the image readImage last read and writes its JSON report, once;
// then both are dropped. Returns an object with
//   outline:    readImage's outline with the hashes, or null when there is
//               no image;
//   report:     d88info --json's whole document as UTF-8 bytes (Uint8Array),
//               or null when there is none or it passes reportLimit();
//   reportSize: the whole document's size in bytes, 0 when there is none.
emscripten::val takeReport();

}  // namespace d88web
