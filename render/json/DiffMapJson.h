// One disk of a comparison as compact JSON, for a view that draws the
// difference map itself (the page): what buildDiffMapModel decided
// (DiffMap.h) and nothing more, states by code, the words left to the view.
// Where the two maps agree it has the disk map's shape (MapJson.h), so that
// one drawing serves both. Pixel sizes and places are the SVG's and stay out.
//
// The document, one object:
//   disk, in_a, in_b: the disk's index and whether each image holds it;
//   states: every state in order, {code, mark, colour}: "same",
//           "data_differs", "id_or_flags_differ", "only_in_a", "only_in_b"
//           as d88diff --json names them, the letter its cells carry (empty
//           for same) and its fill as "#RRGGBB"; a state mask has bit i set
//           for states[i];
//   columns: [{keys: [[r, repeat], ...], shared}], left to right, as the
//            disk map lays them out;
//   rows: one a track from 0 to the last either image has, {track,
//         cylinder, head, kind}, kind "both", "only_in_a", "only_in_b" (the
//         code of the state the whole row is in) or "neither"; a row of one
//         image also with sectors (how many it holds there), a row of both
//         with order_differs (the sectors both hold are stored in another
//         order, which is no difference) and
//         cells: [[column, state mask, [sector, ...]], ...] (several
//                sectors only in the shared column's cell, in ID order);
//   sector: [state mask, a, b, [field, ...], data]: a and b its header in
//           each image, [c, h, r, n, density, deleted, status, data_size,
//           data_offset], or null in the image without it; the fields that
//           differ by d88diff --json's names; data [differing_bytes,
//           first_offset] when the data differs (first_offset -1 when only
//           the data size does), else null;
//   counts: the sectors of the rows of both, by state, in the states' order;
//   legend: {states: [code, ...]}, the states present, as the SVG map's
//           legend lists them.
#pragma once

#include <optional>
#include <string>

#include "DiffReport.h"

namespace d88 {

// The document of report.disks[disk], which must be one of the comparison's;
// none when an image cannot be read again for its sectors.
std::optional<std::string> renderDiffMapJson(const DiffReport& report, int disk);

}  // namespace d88
