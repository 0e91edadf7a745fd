/*
 * Renders a finished image report as plain text, from the image's first line through its disks and
 * tracks to its cuts. Each disk gives its header line, its hashes, its tracks and then its file
 * system, and neighbouring tracks that would read the same are folded into one line. Hash and
 * file-system lines come from other renderers and are appended as they are, so those must bring
 * their own newlines. The wording of a stopped read is shared with callers outside through one
 * public function.
 */
#include "TextReport.h"

#include <climits>
#include <cstdio>

#include "FileSystemText.h"
#include "HashText.h"
#include "Printable.h"

namespace d88 {
namespace {

// The separator depends on the text so far, not on the position: an empty first part leaves no
// separator behind it, while an empty part in the middle leaves two in a row.
std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string joinNumbers(const std::vector<int>& numbers) {
    std::vector<std::string> parts;
    for (int n : numbers) parts.push_back(std::to_string(n));
    return join(parts, ", ");
}

// Each oddity reads its own fields of the track, so those must be filled in whenever the oddity is
// listed.
std::string oddityText(const TrackReport& track, TrackOddity oddity) {
    switch (oddity) {
        case TrackOddity::EntryInsideHeader:
            return "entry " + std::to_string(track.entry) + " points inside the 688-byte image header";
        case TrackOddity::NoSectorHeader: return "no sector header could be read";
        case TrackOddity::MissingSector: return "missing sector " + joinNumbers(track.missing);
        case TrackOddity::RepeatedSector: return "repeated sector " + joinNumbers(track.repeated);
        case TrackOddity::ExtraSector: return "extra sector " + joinNumbers(track.extra);
        case TrackOddity::OtherSizeCode:
            return std::to_string(track.otherSizeCodes) + " of another size code than " +
                   std::to_string(kStandardLayout.sizeCode);
        case TrackOddity::OtherId:
            return std::to_string(track.otherIds) + " with an ID other than C " + std::to_string(track.cylinder()) +
                   " H " + std::to_string(track.head());
        case TrackOddity::MoreThanListed: return "more sectors than the listing holds";
    }
    return "";
}

// The checks go from the least readable track to the fullest. An entry past the disk size ends the
// text at once, and a track without oddities is described from kStandardLayout, not from its
// sectors.
std::string trackText(const TrackReport& track) {
    if (track.pastDiskSize) return "entry " + std::to_string(track.entry) + " lies past the disk size; read as absent";
    if (track.oddities.empty()) {
        return "sectors " + std::to_string(kStandardLayout.firstSector) + "-" + std::to_string(kStandardLayout.lastSector) +
               ", size code " + std::to_string(kStandardLayout.sizeCode) + (track.inOrder ? "" : ", stored out of order");
    }
    std::vector<std::string> ids, odd;
    for (const SectorReport& s : track.sectors) {
        ids.push_back(std::to_string(s.entry.c) + "/" + std::to_string(s.entry.h) + "/" + std::to_string(s.entry.r) +
                      "/" + std::to_string(s.entry.n));
    }
    for (TrackOddity oddity : track.oddities) odd.push_back(oddityText(track, oddity));
    // With no sector the ID list and its label drop out, leaving for example "0 sectors; no sector
    // header could be read".
    const std::size_t count = track.sectors.size();
    return std::to_string(count) + (count == 1 ? " sector" : " sectors") + (count > 0 ? " (C/H/R/N): " : "") +
           join(ids, " ") + "; " + join(odd, "; ");
}

// Tells whether trackText gives the fixed standard sentence, with nothing in it particular to the
// track. renderText folds runs on this, so the two must change together.
bool standardInOrder(const TrackReport& track) {
    return !track.pastDiskSize && track.oddities.empty() && track.inOrder;
}

std::string cutText(const CutResult& result) {
    const Cut& cut = result.cut;
    std::string line = "cut " + std::string(cut.name) + ": " + std::to_string(cut.length) + " bytes: ";
    // A whole cut returns before firstUnread is looked at; the other outcomes all name the sector
    // where reading stopped.
    if (result.status == CutStatus::Whole) return line + "whole";
    const SectorAddress& at = result.firstUnread;
    const std::string where = "first unread sector track " + std::to_string(at.track) + " C " + std::to_string(at.c) +
                              " H " + std::to_string(at.h) + " R " + std::to_string(at.r) + " N " +
                              std::to_string(at.n) + " (" + stopReasonText(result.reason, result.stopped, result.chunk) + ")";
    if (result.status == CutStatus::NotWritten) return line + "not written, " + where;
    return line + "short, " + std::to_string(result.bytesRead) + " bytes read, " + where;
}

}  // namespace

std::string stopReasonText(StopReason reason, const SectorEntry& stopped, int chunk) {
    // Built ahead of the switch because two reasons use it: 128 bytes available of a chunk of 256
    // gives "128 of 256 bytes".
    const std::string present = std::to_string(stopped.available) + " of " + std::to_string(chunk) + " bytes";
    switch (reason) {
        case StopReason::None: return "";
        case StopReason::TrackAbsent: return "track absent";
        case StopReason::SectorNotFound: return "sector not found";
        case StopReason::SectorShort: return "sector holds " + present;
        case StopReason::DataCutOff: return "data cut off by the end of the disk or file after " + present;
        case StopReason::ReadError: return "read error";
    }
    return "";
}

std::string renderText(const ImageReport& image) {
    std::string out = "image " + printable(image.name) + ": ";
    const std::size_t disks = image.disks.size();
    out += disks == 0 ? "no disk (no complete 688-byte image header)"
                      : std::to_string(disks) + (disks == 1 ? " disk" : " disks");
    out += "\n";
    out += imageHashLines(image);
    for (const DiskReport& disk : image.disks) {
        char mediaType[8];
        std::snprintf(mediaType, sizeof mediaType, "0x%02X", static_cast<unsigned>(disk.mediaType));
        const std::string prefix = "disk " + std::to_string(disk.index);
        out += prefix + ": offset " + std::to_string(disk.offset) + ", size " + std::to_string(disk.sizeField) +
               ", media type " + mediaType + ", name " + quoted(disk.name) + "\n";
        // The hash lines are looked up by the disk's place in the vector, not by its index field.
        // The pointer difference works because the loop variable is a reference to the element; a
        // copy would break it.
        out += diskHashLines(image, static_cast<std::size_t>(&disk - image.disks.data()));
        // With every track read as absent there is nothing to list, so the tracks and the file
        // system are skipped.
        if (disk.sizePastIntMax) {
            out += prefix + ": size past " + std::to_string(INT_MAX) + ": every track reads as absent\n";
            continue;
        }
        // A run of standard tracks, one after another and each in order, says
        // the same thing of each: one line for the run.
        const std::vector<TrackReport>& tracks = disk.tracks;
        for (std::size_t i = 0; i < tracks.size();) {
            std::size_t end = i + 1;
            if (standardInOrder(tracks[i])) {
                // The index must rise by exactly one, so that a range never covers a track missing
                // from the list: standard tracks 0, 1, 2 and 4 give "tracks 0-2" and "track 4".
                while (end < tracks.size() && standardInOrder(tracks[end]) && tracks[end].index == tracks[end - 1].index + 1) {
                    ++end;
                }
            }
            if (end - i > 1) {
                out += prefix + " tracks " + std::to_string(tracks[i].index) + "-" + std::to_string(tracks[end - 1].index) +
                       ": " + trackText(tracks[i]) + "\n";
            } else {
                out += prefix + " track " + std::to_string(tracks[i].index) + ": " + trackText(tracks[i]) + "\n";
            }
            // end is at least i + 1, so the loop moves on even for a track that starts no run.
            i = end;
        }
        if (disk.fileSystem) {
            out += fileSystemText(prefix, *disk.fileSystem);
            out += fileHashLines(image, static_cast<std::size_t>(&disk - image.disks.data()));
        }
    }
    for (std::size_t i = 0; i < image.cuts.size(); ++i) out += cutText(image.cuts[i]) + "\n" + cutHashLines(image, i);
    return out;
}

}  // namespace d88
