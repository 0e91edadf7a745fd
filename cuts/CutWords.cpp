/*
 * Maps output states to fixed code strings for other programs to read.
 */
#include "CutWords.h"

namespace d88 {

const char* cutStatusCode(CutStatus status) {
    switch (status) {
        case CutStatus::Whole: return "whole";
        case CutStatus::Short: return "short";
        case CutStatus::NotWritten: return "not_written";
    }
    return "";
}

const char* shortReasonCode(const d88fs::FileData& data) {
    // The order matters: an unreadable sector outranks a size past the disk, which outranks a
    // short chain; the chain's ending is the fallback.
    if (data.stop == d88fs::FileStop::SectorUnreadable) return "sector_unreadable";
    if (data.status == d88fs::FileStatus::SizePastDisk) return "size_past_disk";
    if (data.stop == d88fs::FileStop::ChainShorterThanSize) return "chain_shorter_than_size";
    return d88fs::chainEndName(data.chainEnd);
}

}  // namespace d88
