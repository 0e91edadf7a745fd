#include "DiffReport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "FileCuts.h"
#include "TrackSectors.h"

namespace d88 {
namespace {

using Key = std::tuple<int, int, int, int>;
Key keyOf(const SectorEntry& e) { return {e.c, e.h, e.r, e.n}; }

// Compares two sectors' data: the count of positions that differ and the
// first, a byte only one side holds counting as differing.
void compareData(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, SectorDiff& diff) {
    const std::size_t common = std::min(a.size(), b.size());
    diff.differingBytes = static_cast<int>(std::max(a.size(), b.size()) - common);
    diff.firstOffset = diff.differingBytes > 0 ? static_cast<int>(common) : -1;
    for (std::size_t i = common; i-- > 0;) {
        if (a[i] != b[i]) {
            ++diff.differingBytes;
            diff.firstOffset = static_cast<int>(i);
        }
    }
    diff.dataDiffers = diff.differingBytes > 0;
}

bool readData(DiskImageReader& reader, const SectorEntry& entry, std::vector<unsigned char>& data) {
    data.resize(static_cast<std::size_t>(entry.available));
    return reader.readData(entry, data);
}

}  // namespace

// Compares two images disk by disk, and a track's sectors again when asked.
class SectorComparer {
public:
    SectorComparer(DiskImageReader& a, DiskImageReader& b) : a_(a), b_(b) {}

    // The comparison of disk index, which one of the images holds at least:
    // its tracks with the count of their sectors in each state.
    bool disk(int index, DiskDiff& diff) {
        diff.index = index;
        diff.inA = index < a_.diskCount();
        diff.inB = index < b_.diskCount();
        if (!diff.inA || !diff.inB) return true;
        if (!a_.selectDisk(index) || !b_.selectDisk(index)) return false;
        header(diff);
        const bool shortA = hasShortHeader(a_), shortB = hasShortHeader(b_);
        for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
            const bool inA = isContentTrack(a_, t, shortA), inB = isContentTrack(b_, t, shortB);
            if (!inA && !inB) continue;
            TrackDiff track{t, inA && inB ? TrackPresence::Both : inA ? TrackPresence::OnlyInA : TrackPresence::OnlyInB, 0, 0, {}, false};
            if (!list(track, false) || !pair(scratch_, track.orderDiffers)) return false;
            track.sectorsA = static_cast<int>(sectorsA_.size());
            track.sectorsB = static_cast<int>(sectorsB_.size());
            for (const SectorDiff& s : scratch_) ++track.states[static_cast<std::size_t>(s.state)];
            diff.tracks.push_back(track);
        }
        return true;
    }

    // The sectors of a track of disk, as disk() found them.
    bool sectors(int disk, const TrackDiff& track, std::vector<SectorDiff>& out) {
        bool orderDiffers = false;
        return a_.selectDisk(disk) && b_.selectDisk(disk) && list(track, true) && pair(out, orderDiffers);
    }

private:
    void header(DiskDiff& diff) {
        if (std::strcmp(a_.diskName(), b_.diskName()) != 0) {
            diff.header.push_back({DiskField::Name, a_.diskName(), b_.diskName(), 0, 0});
        }
        auto field = [&](DiskField which, std::uint32_t a, std::uint32_t b) {
            if (a != b) diff.header.push_back({which, {}, {}, a, b});
        };
        field(DiskField::WriteProtect, static_cast<std::uint32_t>(a_.writeProtect()), static_cast<std::uint32_t>(b_.writeProtect()));
        field(DiskField::MediaType, static_cast<std::uint32_t>(a_.mediaType()), static_cast<std::uint32_t>(b_.mediaType()));
        field(DiskField::Size, a_.diskSizeField(), b_.diskSizeField());
    }

    // The track's sectors of each side that holds it, from the selected
    // disk; again with room for as many as disk() counted.
    bool list(const TrackDiff& track, bool counted) {
        sectorsA_.clear();
        sectorsB_.clear();
        return (track.presence == TrackPresence::OnlyInB || listSide(a_, track.index, counted ? track.sectorsA : -1, sectorsA_)) &&
               (track.presence == TrackPresence::OnlyInA || listSide(b_, track.index, counted ? track.sectorsB : -1, sectorsB_));
    }

    // One side's sectors of the track, with room for as many as counted when
    // disk() counted them (-1: not yet): listAllSectors gives a track of more
    // than 64 sectors room for 65,536, zeroed at every call, which was most
    // of the time of comparing many tracks that share one long chain. A track
    // that holds more than counted (the file changed) is listed whole.
    static bool listSide(DiskImageReader& reader, int track, int counted, std::vector<SectorEntry>& out) {
        if (counted >= 0) {
            out.resize(static_cast<std::size_t>(counted));
            const TrackListing listing = reader.listSectors(track, out);
            out.resize(static_cast<std::size_t>(listing.count));
            if (listing.status == Lookup::ReadError) return false;
            if (listing.status == Lookup::Found && !listing.full) return true;
        }
        return listAllSectors(reader, track, out) != Lookup::ReadError;
    }

    // Pairs the track's sectors: the k-th of an ID in A with the k-th of
    // that ID in B; then those left, at the same place in their track's file
    // order, as one sector whose ID changed; the rest are in one image only.
    bool pair(std::vector<SectorDiff>& sectors, bool& orderDiffers) {
        sectors.clear();
        std::vector<int> pairOfA(sectorsA_.size(), -1), pairOfB(sectorsB_.size(), -1);
        std::map<Key, std::vector<int>> unpairedB;
        for (std::size_t j = sectorsB_.size(); j-- > 0;) unpairedB[keyOf(sectorsB_[j])].push_back(static_cast<int>(j));
        for (std::size_t i = 0; i < sectorsA_.size(); ++i) {
            auto found = unpairedB.find(keyOf(sectorsA_[i]));
            if (found == unpairedB.end() || found->second.empty()) continue;
            pairOfA[i] = found->second.back();
            pairOfB[static_cast<std::size_t>(pairOfA[i])] = static_cast<int>(i);
            found->second.pop_back();
        }
        for (std::size_t i = 0; i < sectorsA_.size() && i < sectorsB_.size(); ++i) {
            if (pairOfA[i] < 0 && pairOfB[i] < 0) {
                pairOfA[i] = static_cast<int>(i);
                pairOfB[i] = static_cast<int>(i);
            }
        }
        // The order of what both hold, by ID: once B's places stop rising
        // along A's file order, the sectors are stored otherwise.
        int last = -1;
        for (std::size_t i = 0; i < sectorsA_.size(); ++i) {
            if (pairOfA[i] < 0 || keyOf(sectorsA_[i]) != keyOf(sectorsB_[static_cast<std::size_t>(pairOfA[i])])) continue;
            if (pairOfA[i] < last) orderDiffers = true;
            last = pairOfA[i];
        }

        std::map<int, int> seenA, seenB;
        for (std::size_t i = 0; i < sectorsA_.size(); ++i) {
            SectorDiff diff{SectorState::OnlyInA, sectorsA_[i], {}, seenA[sectorsA_[i].r]++, {}, false, 0, -1};
            if (pairOfA[i] >= 0 && !compare(diff, sectorsB_[static_cast<std::size_t>(pairOfA[i])])) return false;
            sectors.push_back(std::move(diff));
        }
        for (std::size_t j = 0; j < sectorsB_.size(); ++j) {
            const int repeat = seenB[sectorsB_[j].r]++;
            if (pairOfB[j] >= 0) continue;
            sectors.push_back({SectorState::OnlyInB, {}, sectorsB_[j], repeat, {}, false, 0, -1});
        }
        std::stable_sort(sectors.begin(), sectors.end(), [](const SectorDiff& x, const SectorDiff& y) {
            return std::make_tuple(keyOf(x.shown()), x.repeat) < std::make_tuple(keyOf(y.shown()), y.repeat);
        });
        return true;
    }

    // Fills in what differs between A's sector in diff and B's.
    bool compare(SectorDiff& diff, const SectorEntry& b) {
        const SectorEntry& a = diff.a;
        diff.b = b;
        auto field = [&](SectorField which, int x, int y) {
            if (x != y) diff.fields.push_back({which, x, y});
        };
        field(SectorField::C, a.c, b.c);
        field(SectorField::H, a.h, b.h);
        field(SectorField::R, a.r, b.r);
        field(SectorField::N, a.n, b.n);
        field(SectorField::Density, a.density, b.density);
        field(SectorField::Deleted, a.deleted, b.deleted);
        field(SectorField::Status, a.status, b.status);
        if (!readData(a_, a, dataA_) || !readData(b_, b, dataB_)) return false;
        compareData(dataA_, dataB_, diff);
        if (a.dataSize != b.dataSize && !diff.dataDiffers) {
            // The same bytes present, but one header says more follow.
            diff.dataDiffers = true;
        }
        diff.state = !diff.fields.empty() ? SectorState::IdOrFlagsDiffer
                     : diff.dataDiffers   ? SectorState::DataDiffers
                                          : SectorState::Same;
        return true;
    }

    DiskImageReader& a_;
    DiskImageReader& b_;
    std::vector<SectorEntry> sectorsA_, sectorsB_;
    std::vector<unsigned char> dataA_, dataB_;
    std::vector<SectorDiff> scratch_;  // a track's sectors while disk() counts them
};

namespace {

CutDiff compareCut(const CutResult& a, const CutResult& b) {
    CutDiff diff{a.cut, a.status, b.status, a.bytesRead, b.bytesRead, 0, -1};
    const std::size_t length = std::min(a.bytes.size(), b.bytes.size());
    for (std::size_t i = 0; i < length; ++i) {
        if (a.bytes[i] == b.bytes[i]) continue;
        if (diff.firstOffset < 0) diff.firstOffset = static_cast<int>(i);
        ++diff.differingBytes;
    }
    return diff;
}

// A file as written: its bytes read, then zeros up to its length.
struct WrittenFile {
    const d88fs::Bytes& read;
    std::int64_t length;
    unsigned char at(std::int64_t i) const {
        return i < static_cast<std::int64_t>(read.size()) ? read[static_cast<std::size_t>(i)] : 0;
    }
};

// Compares two files as written, byte for byte over the length both have.
// Past the bytes either side read both are zeros, so the comparison ends
// there: its time is that of the bytes read, not of the lengths recorded.
void compareWritten(const WrittenFile& x, const WrittenFile& y, FileDiff& diff) {
    const std::int64_t common = std::min(x.length, y.length);
    const std::int64_t read = std::min<std::int64_t>(
        common, static_cast<std::int64_t>(std::max(x.read.size(), y.read.size())));
    for (std::int64_t i = 0; i < read; ++i) {
        if (x.at(i) == y.at(i)) continue;
        if (diff.firstOffset < 0) diff.firstOffset = i;
        ++diff.differingBytes;
    }
    if (diff.firstOffset < 0 && x.length != y.length) diff.firstOffset = common;
}

// The files of the file systems on disk of both images that are not the
// same, matched by the path d88cut --files writes them to. Each pair is read
// again as it is compared: one file's bytes of each side at a time.
void compareFiles(DiskImageReader& a, DiskImageReader& b, int disk, std::vector<FileDiff>& out) {
    const std::optional<FileSystemCuts> filesA = cutFileSystem(a, disk);
    const std::optional<FileSystemCuts> filesB = cutFileSystem(b, disk);
    std::map<std::string, const FileCut*> inB;
    if (filesB) {
        for (const FileCut& f : filesB->files) inB.emplace(f.path, &f);
    }
    if (filesA) {
        for (const FileCut& f : filesA->files) {
            if (a.error() || b.error()) return;
            const auto other = inB.find(f.path);
            const std::int64_t sizeA = f.writtenLength();
            if (other == inB.end()) {
                out.push_back({disk, f.path, FilePresence::OnlyInA, sizeA, -1, 0, -1});
                continue;
            }
            const FileCut& g = *other->second;
            const d88fs::Bytes x = readFileBytes(a, *filesA, f);
            const d88fs::Bytes y = readFileBytes(b, *filesB, g);
            FileDiff diff{disk, f.path, FilePresence::Both, sizeA, g.writtenLength(), 0, -1};
            compareWritten({x, sizeA}, {y, diff.sizeB}, diff);
            inB.erase(other);
            if (diff.firstOffset >= 0) out.push_back(diff);
        }
    }
    if (filesB) {
        for (const FileCut& f : filesB->files) {
            if (inB.count(f.path) != 0) out.push_back({disk, f.path, FilePresence::OnlyInB, -1, f.writtenLength(), 0, -1});
        }
    }
}

}  // namespace

bool TrackDiff::differs() const {
    int all = 0;
    for (int n : states) all += n;
    return presence != TrackPresence::Both || all != sameSectors();
}

bool DiskDiff::differs() const {
    return !inA || !inB || !header.empty() || std::any_of(tracks.begin(), tracks.end(), [](const TrackDiff& t) { return t.differs(); });
}

bool DiffReport::sectors(const DiskDiff& disk, const TrackDiff& track, std::vector<SectorDiff>& out) const {
    return comparer != nullptr && comparer->sectors(disk.index, track, out);
}

bool DiffReport::differs() const {
    return std::any_of(disks.begin(), disks.end(), [](const DiskDiff& d) { return d.differs(); }) ||
           std::any_of(cuts.begin(), cuts.end(), [](const CutDiff& c) { return c.differs(); }) || !files.empty();
}

int DiffCounts::differingSectors() const {
    int total = 0;
    for (SectorState state : kSectorStates) {
        if (state != SectorState::Same) total += sectors[static_cast<std::size_t>(state)];
    }
    return total;
}

DiffCounts countDifferences(const DiskDiff& disk) {
    DiffCounts counts;
    counts.disksInOneImage = disk.inA && disk.inB ? 0 : 1;
    counts.headerFields = static_cast<int>(disk.header.size());
    for (const TrackDiff& track : disk.tracks) {
        if (track.presence != TrackPresence::Both) {
            ++counts.tracksInOneImage;
            continue;
        }
        for (std::size_t i = 0; i < counts.sectors.size(); ++i) counts.sectors[i] += track.states[i];
    }
    return counts;
}

DiffCounts countDifferences(const DiffReport& report) {
    DiffCounts counts;
    for (const DiskDiff& disk : report.disks) {
        const DiffCounts one = countDifferences(disk);
        counts.disksInOneImage += one.disksInOneImage;
        counts.headerFields += one.headerFields;
        counts.tracksInOneImage += one.tracksInOneImage;
        for (std::size_t i = 0; i < counts.sectors.size(); ++i) counts.sectors[i] += one.sectors[i];
    }
    counts.cuts = static_cast<int>(std::count_if(report.cuts.begin(), report.cuts.end(), [](const CutDiff& c) { return c.differs(); }));
    counts.files = static_cast<int>(report.files.size());
    return counts;
}

DiffReport compareImages(DiskImageReader& a, DiskImageReader& b, const std::string& nameA, const std::string& nameB) {
    DiffReport report{{nameA, ImageStatus::Ok, {}, a.diskCount()}, {nameB, ImageStatus::Ok, {}, b.diskCount()}, {}, {}, {}, {}};
    auto failed = [&] {
        for (auto [reader, side] : {std::pair{&a, &report.a}, std::pair{&b, &report.b}}) {
            if (reader->error()) {
                side->status = ImageStatus::CannotRead;
                side->error = reader->error();
            }
        }
        report.disks.clear();
        report.cuts.clear();
        report.files.clear();
        report.comparer.reset();
        return report;
    };
    if (a.error() || b.error()) return failed();
    report.comparer = std::make_shared<SectorComparer>(a, b);
    for (int d = 0; d < std::max(a.diskCount(), b.diskCount()); ++d) {
        DiskDiff disk{};
        if (!report.comparer->disk(d, disk)) return failed();
        report.disks.push_back(std::move(disk));
    }
    const std::vector<CutResult> cutsA = runCuts(a), cutsB = runCuts(b);
    if (a.error() || b.error()) return failed();
    for (std::size_t i = 0; i < cutsA.size() && i < cutsB.size(); ++i) report.cuts.push_back(compareCut(cutsA[i], cutsB[i]));
    for (int d = 0; d < std::min(a.diskCount(), b.diskCount()); ++d) compareFiles(a, b, d, report.files);
    if (a.error() || b.error()) return failed();
    return report;
}

DiffReport diffFailure(const DiffSide& a, const DiffSide& b) { return {a, b, {}, {}, {}, {}}; }

}  // namespace d88
