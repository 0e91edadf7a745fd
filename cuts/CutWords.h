// The words the JSON documents and the page name an output's values by.
#pragma once

#include "FileSystem.h"
#include "Output.h"

namespace d88 {

const char* cutStatusCode(CutStatus status);  // "whole", "short", "not_written"

// Why a file read short: "sector_unreadable", "size_past_disk",
// "chain_shorter_than_size", or how its chain ended.
const char* shortReasonCode(const d88fs::FileData& data);

}  // namespace d88
