// What the page shows of a report, shared by the core (WebApi.h) and the
// report's module (ReportApi.h), which answer it before and after the
// hashes.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88web {

// The report as d88info --json writes it, but without the cuts' bytes, any
// track's sector listing, any cut's list of sectors read and the file
// systems' lists of sectors, which make up nearly all of a large report and
// none of the page's tables.
std::string outlineJson(d88::ImageReport report);

// Drops the bytes of the cuts, which no rendering of the report shows.
void dropBytes(d88::ImageReport& report);

}  // namespace d88web
