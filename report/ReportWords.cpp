/*
 * Turns the report enums into fixed lower-case words, one function for each enum. Each is a switch
 * without a default, so a compiler that warns of unhandled enumerators points here when an enum
 * grows; the empty string after the switch is reached only by a value that matches no case. The
 * words are string literals: they last as long as the program and are not to be freed. The
 * functions share no state and do not call each other, so they may be called in any order.
 */
#include "ReportWords.h"

namespace d88 {

const char* imageStatusCode(ImageStatus status) {
    switch (status) {
        case ImageStatus::Ok: return "ok";
        case ImageStatus::CannotOpen: return "cannot_open";
        case ImageStatus::CannotRead: return "cannot_read";
    }
    return "";
}

const char* presenceCode(TrackPresence presence) {
    switch (presence) {
        case TrackPresence::Both: return "both";
        case TrackPresence::OnlyInA: return "only_in_a";
        case TrackPresence::OnlyInB: return "only_in_b";
    }
    return "";
}

// The two one-sided states give the same words as presenceCode gives for a track, so a word is
// told apart only by the function it came from.
const char* sectorStateCode(SectorState state) {
    switch (state) {
        case SectorState::Same: return "same";
        case SectorState::DataDiffers: return "data_differs";
        case SectorState::IdOrFlagsDiffer: return "id_or_flags_differ";
        case SectorState::OnlyInA: return "only_in_a";
        case SectorState::OnlyInB: return "only_in_b";
    }
    return "";
}

const char* sectorFieldName(SectorField field) {
    switch (field) {
        case SectorField::C: return "c";
        case SectorField::H: return "h";
        case SectorField::R: return "r";
        case SectorField::N: return "n";
        case SectorField::Density: return "density";
        case SectorField::Deleted: return "deleted";
        case SectorField::Status: return "status";
    }
    return "";
}

// Size becomes "size_field", the one word here that is more than its enumerator's name spelled
// out.
const char* diskFieldName(DiskField field) {
    switch (field) {
        case DiskField::Name: return "name";
        case DiskField::WriteProtect: return "write_protect";
        case DiskField::MediaType: return "media_type";
        case DiskField::Size: return "size_field";
    }
    return "";
}

// "other_id" is also a word of irregularityCode, where it stands for a different enum's value.
const char* oddityCode(TrackOddity oddity) {
    switch (oddity) {
        case TrackOddity::EntryInsideHeader: return "entry_inside_header";
        case TrackOddity::NoSectorHeader: return "no_sector_header";
        case TrackOddity::MissingSector: return "missing_sector";
        case TrackOddity::RepeatedSector: return "repeated_sector";
        case TrackOddity::ExtraSector: return "extra_sector";
        case TrackOddity::OtherSizeCode: return "other_size_code";
        case TrackOddity::OtherId: return "other_id";
        case TrackOddity::MoreThanListed: return "more_than_listed";
    }
    return "";
}

// DiskWriteProtectCleared loses its "disk" prefix in the word.
const char* matchKindCode(MatchKind kind) {
    switch (kind) {
        case MatchKind::WholeFile: return "whole_file";
        case MatchKind::Disk: return "disk";
        case MatchKind::DiskWriteProtectCleared: return "write_protect_cleared";
    }
    return "";
}

const char* mediaClassCode(MediaClass media) {
    switch (media) {
        case MediaClass::TwoD: return "2d";
        case MediaClass::TwoDD: return "2dd";
        case MediaClass::TwoHD: return "2hd";
        case MediaClass::Other: return "other";
    }
    return "";
}

// A target that takes the disk gives "fits", not an empty string, so an empty result is not to be
// read as a yes.
const char* fitReasonCode(FitReason reason) {
    switch (reason) {
        case FitReason::Fits: return "fits";
        case FitReason::ControllerError: return "controller_error";
        case FitReason::DeletedData: return "deleted_data";
        case FitReason::MixedDensity: return "mixed_density";
        case FitReason::OtherDataSize: return "other_data_size";
        case FitReason::RepeatedId: return "repeated_id";
        case FitReason::TrackTooLong: return "track_too_long";
        case FitReason::MediaByteDisagrees: return "media_byte_disagrees";
        case FitReason::SecondDisk: return "second_disk";
        case FitReason::NotRegular: return "not_regular";
    }
    return "";
}

// Refines "not_regular": a disk whose track 1 has another sector size than track 0 gives that
// reason and "uneven" here. A fit with another reason keeps the default None and gives "none".
const char* irregularityCode(Irregularity kind) {
    switch (kind) {
        case Irregularity::None: return "none";
        case Irregularity::NoTrack: return "no_track";
        case Irregularity::TrackAbsent: return "track_absent";
        case Irregularity::Uneven: return "uneven";
        case Irregularity::MixedSizes: return "mixed_sizes";
        case Irregularity::SectorNumbers: return "sector_numbers";
        case Irregularity::OtherId: return "other_id";
        case Irregularity::OtherDensity: return "other_density";
    }
    return "";
}

}  // namespace d88
