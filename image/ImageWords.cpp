/*
 * Maps the reason a read stopped to a fixed word.
 */
#include "ImageWords.h"

namespace d88 {

const char* reasonCode(StopReason reason) {
    switch (reason) {
        case StopReason::None: break;
        case StopReason::TrackAbsent: return "track_absent";
        case StopReason::SectorNotFound: return "sector_not_found";
        case StopReason::SectorShort: return "sector_short";
        case StopReason::DataCutOff: return "data_cut_short";
        case StopReason::ReadError: return "read_error";
    }
    // Reached by None, which breaks out of the switch, and by a value that no case lists.
    return "";
}

}  // namespace d88
