// A disk's map as compact JSON, for a view that draws the map itself (the
// page) and shows any sector's facts without the report: the disk map's
// model of the disk (buildMapModel), its runs the cuts, with the files of
// the disk's file system (buildFileMapModel) set on the same cells, each
// sector's area read from the file-system map's states. What the models
// decided, nothing more, with the words left to the view (states by code,
// never by name). Pixel sizes and places are the SVG's and stay out.
//
// The document, one object:
//   disk, listed_tracks: as MapModel holds them;
//   palette: the cut colours as "#RRGGBB", a cut's colour an index into it;
//   unread_colour: the colour of the first sector a cut could not read;
//   states: every state of the disk map in the table's order, {code, mark,
//           no_sector}; a state mask has bit i set for states[i];
//   columns: [{keys: [[r, repeat], ...], shared}], left to right;
//   cuts: [{name, label, colour, outcome}] in the cut list's order (outcome
//         as d88info --json words it); empty past the first disk;
//   file_system: its type as d88info --json names it, or null;
//   files: [{name, label, colour, outcome}] the file system's files in its
//          listing's order, name the output path d88cut --files writes,
//          outcome "whole" or "short"; empty without a file system;
//   areas: the codes a sector's area can have, in order: "boot", "fat",
//          "directory" (the root's or a subdirectory's), "id", "reserved",
//          "free", "unowned" (neither free nor any entry's);
//   rows: one a track from 0, {track, cylinder, head, kind: "present",
//         "absent" or "past_disk_size"}, a present one also with
//         cells: [[column, state mask, [cut, ...], [sector, ...], [file, ...]], ...]
//                (a missing sector's cell has no sector; several share
//                the shared column's cell, in file order),
//         outlines: [[cut, first column, last column], ...],
//         starting: [cut, ...] (the cuts whose run begins in the row),
//         file_outlines, file_starting: the same for the files;
//   sector: [index, c, h, r, n, sector_count, density, deleted, status,
//            data_size, data_offset, data_present, state mask, [cut, ...],
//            [file, ...], area] with the fields d88info --json gives the
//           sector, index its place in the track's file order from 0, area
//           an area's code or null;
//   unread: [[cut, track, column, index], ...], index the sector's place in
//           its track when a header was found for it, else -1;
//   file_unread: the same for the files cut short by a sector;
//   legend: what a legend lists: {cuts: [cut, ...], states: [code, ...],
//           unread: bool} as the SVG map's legend has them, and files:
//           [file, ...] and areas: [code, ...] that any cell shows, and
//           file_unread: whether a file's first unread sector is marked.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88 {

// The document of image.disks[disk], which must be one of the image's.
std::string renderMapJson(const ImageReport& image, int disk);

}  // namespace d88
