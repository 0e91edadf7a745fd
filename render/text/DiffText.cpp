/*
 * Walks a comparison and writes one line per difference: each disk's header fields and tracks,
 * then the cuts, the files and a closing line of counts. A disk or track held by one image alone
 * gets a single line and is not looked into further. Sector details are asked of the report track
 * by track, and a failure there ends the output at once. The wording comes from small functions
 * that return text without a newline, which writeDiffText adds.
 */
#include "DiffText.h"

#include <cstdio>
#include <vector>

#include "Printable.h"
#include "ReportWords.h"

namespace d88 {
namespace {

std::string hex2(std::uint32_t value) {
    char text[16];
    // The 02 is a least width, not a limit: 5 gives 0x05 and 496 gives 0x1F0. The buffer has room
    // for the longest 32-bit value, ten characters and the terminating zero.
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string sectorId(const SectorEntry& e) {
    return std::to_string(e.c) + "/" + std::to_string(e.h) + "/" + std::to_string(e.r) + "/" + std::to_string(e.n);
}

namespace {

std::string id(const SectorEntry& e) { return sectorId(e); }

std::string bytes(int count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string dataText(const SectorDiff& s) {
    // A negative firstOffset leaves the offset out. Three bytes from offset 16 on, with sizes 256
    // and 128, give "data differs: 3 bytes, first at offset 16; data size 256 in A, 128 in B".
    std::string text = "data differs: " + bytes(s.differingBytes) +
                       (s.firstOffset >= 0 ? ", first at offset " + std::to_string(s.firstOffset) : "");
    if (s.a.dataSize != s.b.dataSize) {
        text += "; data size " + std::to_string(s.a.dataSize) + " in A, " + std::to_string(s.b.dataSize) + " in B";
    }
    return text;
}

}  // namespace

std::string sectorDiffText(const SectorDiff& s) {
    switch (s.state) {
        case SectorState::Same: return "";
        case SectorState::OnlyInA: return "only in A";
        case SectorState::OnlyInB: return "only in B";
        case SectorState::DataDiffers: return dataText(s);
        // Only this state goes on below, as it may join an ID change, other fields and a data
        // change in one text.
        case SectorState::IdOrFlagsDiffer: break;
    }
    std::string text;
    bool idChanged = false;
    for (const FieldChange& f : s.fields) {
        const bool idField = f.field == SectorField::C || f.field == SectorField::H || f.field == SectorField::R ||
                             f.field == SectorField::N;
        if (idField) {
            // Changed ID fields are only noted here, so that two of them still give one phrase
            // with both whole IDs.
            idChanged = true;
            continue;
        }
        text += (text.empty() ? "" : "; ") + std::string(sectorFieldName(f.field)) + " " +
                hex2(static_cast<std::uint32_t>(f.a)) + " in A, " + hex2(static_cast<std::uint32_t>(f.b)) + " in B";
    }
    // Put in front after the loop, wherever the ID fields stood in the list: R going from 1 to 2
    // gives "ID 0/0/1/1 in A, 0/0/2/1 in B", followed by the other fields.
    if (idChanged) text = "ID " + id(s.a) + " in A, " + id(s.b) + " in B" + (text.empty() ? "" : "; " + text);
    // The separator is written without a test for empty text, so this state must come with at
    // least one entry in fields.
    if (s.dataDiffers) text += "; " + dataText(s);
    return text;
}

std::string diskFieldText(const DiskFieldChange& f) {
    switch (f.field) {
        case DiskField::Name: return "name " + quoted(f.nameA) + " in A, " + quoted(f.nameB) + " in B";
        case DiskField::WriteProtect: return "write-protect " + hex2(f.a) + " in A, " + hex2(f.b) + " in B";
        case DiskField::MediaType: return "media type " + hex2(f.a) + " in A, " + hex2(f.b) + " in B";
        case DiskField::Size: return "size " + std::to_string(f.a) + " in A, " + std::to_string(f.b) + " in B";
    }
    return "";
}

namespace {

const char* statusWord(CutStatus status) {
    switch (status) {
        case CutStatus::Whole: return "whole";
        case CutStatus::Short: return "short";
        case CutStatus::NotWritten: return "not written";
    }
    return "";
}

std::string cutText(const CutDiff& c) {
    std::string text = "cut " + std::string(c.cut.name) + ": ";
    // The byte counts are compared too, so that two short cuts that stopped at different places
    // are told apart: "short (100 bytes read) in A, short (90 bytes read) in B".
    if (c.statusA != c.statusB || c.bytesReadA != c.bytesReadB) {
        auto side = [](CutStatus status, std::int64_t read) {
            return std::string(statusWord(status)) + (status == CutStatus::Short ? " (" + std::to_string(read) + " bytes read)" : "");
        };
        text += side(c.statusA, c.bytesReadA) + " in A, " + side(c.statusB, c.bytesReadB) + " in B";
        if (c.differingBytes > 0) text += "; ";
    }
    if (c.differingBytes > 0) {
        text += bytes(c.differingBytes) + (c.differingBytes == 1 ? " differs" : " differ") + " in the file, first at offset " + std::to_string(c.firstOffset);
    }
    return text;
}

std::string fileText(const FileDiff& f) {
    std::string text = "disk " + std::to_string(f.disk) + " file " + f.path + ": ";
    if (f.presence == FilePresence::OnlyInA) return text + "only in A";
    if (f.presence == FilePresence::OnlyInB) return text + "only in B";
    if (f.sizeA != f.sizeB) {
        text += std::to_string(f.sizeA) + " bytes in A, " + std::to_string(f.sizeB) + " in B";
        if (f.differingBytes > 0) text += "; ";
    }
    if (f.differingBytes > 0) {
        text += std::to_string(f.differingBytes) + (f.differingBytes == 1 ? " byte differs" : " bytes differ") +
                ", first at offset " + std::to_string(f.firstOffset);
    }
    return text;
}

// "n thing" or "n things", added to parts when n is not 0.
void addCount(std::vector<std::string>& parts, int n, const char* one, const char* many, const std::string& after = "") {
    // Testing n here lets diffCountsText name the kinds in a fixed order and have those at zero
    // drop out, the sectors together with their bracketed list.
    if (n != 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many) + after);
}

const char* stateCountWord(SectorState state) {
    switch (state) {
        case SectorState::Same: break;
        case SectorState::DataDiffers: return "data";
        case SectorState::IdOrFlagsDiffer: return "ID or flags";
        case SectorState::OnlyInA: return "only in A";
        case SectorState::OnlyInB: return "only in B";
    }
    return "";
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

std::string diffCountsText(const DiffCounts& counts) {
    std::vector<std::string> kinds;
    for (SectorState state : kSectorStates) {
        // The state's numeric value is the index, so counts.sectors must be laid out in the order
        // of SectorState.
        const int n = counts.sectors[static_cast<std::size_t>(state)];
        if (state != SectorState::Same && n != 0) kinds.push_back(std::to_string(n) + " " + stateCountWord(state));
    }
    std::vector<std::string> parts;
    addCount(parts, counts.disksInOneImage, "disk", "disks", " in one image only");
    addCount(parts, counts.headerFields, "header field", "header fields");
    addCount(parts, counts.tracksInOneImage, "track", "tracks", " in one image only");
    addCount(parts, counts.differingSectors(), "sector", "sectors", " (" + joined(kinds) + ")");
    addCount(parts, counts.cuts, "cut", "cuts");
    addCount(parts, counts.files, "file", "files");
    return "differences: " + joined(parts);
}

bool writeDiffText(std::FILE* out, const DiffReport& report) {
    auto put = [out](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    };
    std::vector<SectorDiff> sectors;
    for (const DiskDiff& disk : report.disks) {
        const std::string prefix = "disk " + std::to_string(disk.index);
        if (!disk.inA || !disk.inB) {
            put(prefix + ": only in " + (disk.inA ? "A" : "B"));
            continue;
        }
        for (const DiskFieldChange& f : disk.header) put(prefix + ": " + diskFieldText(f));
        for (const TrackDiff& track : disk.tracks) {
            const std::string at = prefix + " track " + std::to_string(track.index) + ": ";
            if (track.presence != TrackPresence::Both) {
                const bool inA = track.presence == TrackPresence::OnlyInA;
                const int count = inA ? track.sectorsA : track.sectorsB;
                put(at + "only in " + (inA ? "A" : "B") + " (" + std::to_string(count) + (count == 1 ? " sector)" : " sectors)"));
                continue;
            }
            if (track.differs()) {
                // Sectors are fetched only for a track that differs. On failure the function
                // returns straight away, so the cuts, files and counts are not written either.
                if (!report.sectors(disk, track, sectors)) return false;
                for (const SectorDiff& s : sectors) {
                    if (s.state != SectorState::Same) put(at + "sector " + id(s.shown()) + ": " + sectorDiffText(s));
                }
            }
            // Tested apart from differs(), so a track whose sectors agree but are stored in
            // another order still gets a line.
            if (track.orderDiffers) put(at + "sectors stored in another order (not counted as a difference)");
        }
    }
    for (const CutDiff& c : report.cuts) {
        if (c.differs()) put(cutText(c));
    }
    // Not filtered as the cuts are, so report.files must list differing files only; one that
    // agreed would leave a line ending after its colon.
    for (const FileDiff& f : report.files) put(fileText(f));
    if (report.differs()) put(diffCountsText(countDifferences(report)));
    return true;
}

}  // namespace d88
