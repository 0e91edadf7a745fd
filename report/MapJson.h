// A disk's map model as compact JSON, for a view that draws the map itself
// (the page) and shows any sector's facts without the report: what the
// model decided, nothing more, with the words left to the view (states by
// code, never by name). Pixel sizes and places are the SVG's and stay out.
//
// The document, one object:
//   disk, listed_tracks: as MapModel holds them;
//   palette: the cut colours as "#RRGGBB", a cut's colour an index into it;
//   unread_colour: the colour of the first sector a cut could not read;
//   states: every state in the table's order, {code, mark, no_sector}; a
//           state mask has bit i set for states[i];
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

#include "MapModel.h"

namespace d88 {

std::string renderMapJson(const MapModel& model);

}  // namespace d88
