// The comparison as one JSON document, for scripts: what d88diff --json
// prints. Its fields are listed in the README.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "DiffReport.h"

namespace d88 {

constexpr int kDiffJsonFormatVersion = 1;

// Writes the document to out as it is made, none of it held in memory but
// the stream's buffer and one track's sectors; out's error flag says whether
// all of it was written. False when an image cannot be read again for a
// track's sectors: the document then stops there.
bool writeDiffJson(std::FILE* out, const DiffReport& report);

// The whole document in memory, for the page; none when an image cannot be
// read again.
std::optional<std::string> renderDiffJson(const DiffReport& report);

}  // namespace d88
