/*
 * Maps each row kind of the disk map and of the difference map to a fixed string, with an empty
 * one for values outside the enum.
 */
#include "MapWords.h"

#include "ReportWords.h"

namespace d88 {

const char* rowKindCode(RowKind kind) {
    switch (kind) {
        case RowKind::Present: return "present";
        case RowKind::Absent: return "absent";
        case RowKind::PastDiskSize: return "past_disk_size";
    }
    return "";
}

const char* rowKindCode(DiffRowKind kind) {
    switch (kind) {
        case DiffRowKind::Both: return "both";
        // Shared with sectorStateCode, so a row and its sectors carry one spelling.
        case DiffRowKind::OnlyInA: return sectorStateCode(SectorState::OnlyInA);
        case DiffRowKind::OnlyInB: return sectorStateCode(SectorState::OnlyInB);
        case DiffRowKind::Neither: return "neither";
    }
    return "";
}

}  // namespace d88
