// The words the JSON documents and the page name the reports' values by,
// one table for the whole layer (and, through the headers, the image's and
// the cuts' words): a view shows them or puts its own words in their place,
// and never makes up a code of its own.
#pragma once

#include "CutWords.h"
#include "DatMatch.h"
#include "DiffReport.h"
#include "ImageReport.h"
#include "ImageWords.h"

namespace d88 {

const char* imageStatusCode(ImageStatus status);  // "ok", "cannot_open", "cannot_read"
const char* presenceCode(TrackPresence presence); // "both", "only_in_a", "only_in_b"
const char* sectorStateCode(SectorState state);   // "same", "data_differs", ...
const char* sectorFieldName(SectorField field);   // "c", "h", "r", "n", "density", "deleted", "status"
const char* diskFieldName(DiskField field);       // "name", "write_protect", "media_type", "size_field"
const char* oddityCode(TrackOddity oddity);       // "entry_inside_header", ...
const char* mediaClassCode(MediaClass media);       // "2d", "2dd", "2hd", "other"
const char* fitReasonCode(FitReason reason);        // "fits", "controller_error", ...
const char* irregularityCode(Irregularity kind);    // "none", "no_track", "track_absent", ...
const char* matchKindCode(MatchKind kind);        // "whole_file", "disk", "write_protect_cleared"

}  // namespace d88
