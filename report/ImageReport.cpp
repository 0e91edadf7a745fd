#include "ImageReport.h"

#include <climits>
#include <map>

namespace d88 {
namespace {

// Fills in what a present track's listing shows. A
// standard track holds sectors 1 to 16 each once, of the standard size code,
// with C and H as its index gives them.
void judgeTrack(TrackReport& track, bool more) {
    int seen[256] = {};
    track.inOrder = true;
    track.otherSizeCodes = 0;
    track.otherIds = 0;
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
        SectorReport& sector = track.sectors[i];
        const SectorEntry& e = sector.entry;
        sector.repeated = seen[e.r]++ > 0;
        sector.otherId = e.c != track.cylinder() || e.h != track.head();
        sector.otherSizeCode = e.n != kStandardTrack.sizeCode;
        sector.shortData = e.available < e.dataSize || e.dataSize < nominalLength(e.n);
        if (sector.otherId) ++track.otherIds;
        if (sector.otherSizeCode) ++track.otherSizeCodes;
        if (i > 0 && e.r <= track.sectors[i - 1].entry.r) track.inOrder = false;
    }
    for (int r = 0; r < 256; ++r) {
        const bool standard = r >= kStandardTrack.firstSector && r <= kStandardTrack.lastSector;
        // A sector the listing cannot see may be the one that seems missing.
        if (standard && seen[r] == 0 && !more && !track.sectors.empty()) track.missing.push_back(r);
        if (seen[r] > 1) track.repeated.push_back(r);
        if (!standard && seen[r] > 0) track.extra.push_back(r);
    }
    auto add = [&](bool holds, TrackOddity oddity) {
        if (holds) track.oddities.push_back(oddity);
    };
    add(track.entry < kImageHeaderSize, TrackOddity::EntryInsideHeader);
    add(track.sectors.empty(), TrackOddity::NoSectorHeader);
    add(!track.missing.empty(), TrackOddity::MissingSector);
    add(!track.repeated.empty(), TrackOddity::RepeatedSector);
    add(!track.extra.empty(), TrackOddity::ExtraSector);
    add(track.otherSizeCodes > 0, TrackOddity::OtherSizeCode);
    add(track.otherIds > 0, TrackOddity::OtherId);
    add(more, TrackOddity::MoreThanListed);
}

DiskReport reportDisk(DiskImageReader& reader, int index) {
    DiskReport disk{};
    if (!reader.selectDisk(index)) return disk;
    disk.index = index;
    disk.offset = reader.diskStart();
    disk.sizeField = reader.diskSizeField();
    disk.bytesPresent = reader.diskLimit() - reader.diskStart();
    disk.sizePastIntMax = disk.sizeField > static_cast<std::uint32_t>(INT_MAX);
    disk.mediaType = reader.mediaType();
    disk.writeProtect = reader.writeProtect();
    disk.name = reader.diskName();
    if (disk.sizePastIntMax) return disk;
    for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
        const std::uint32_t entry = reader.trackEntry(t);
        if (entry == 0) continue;
        TrackReport track{};
        track.index = t;
        track.entry = entry;
        track.pastDiskSize = !reader.hasTrack(t);
        if (!track.pastDiskSize) {
            SectorEntry listed[kListedSectors];
            const TrackListing listing = reader.listSectors(t, listed, kListedSectors);
            if (listing.status == Lookup::ReadError) return disk;
            for (int i = 0; i < listing.count; ++i) track.sectors.push_back(SectorReport{listed[i], false, false, false, false, {}});
            judgeTrack(track, listing.full);
        }
        disk.tracks.push_back(std::move(track));
    }
    return disk;
}

// Marks every sector of the first disk with the cuts that read it.
void markCutSectors(ImageReport& image) {
    if (image.disks.empty()) return;
    std::map<std::int64_t, SectorReport*> byOffset;
    for (TrackReport& track : image.disks.front().tracks) {
        for (SectorReport& sector : track.sectors) byOffset.emplace(sector.entry.dataOffset, &sector);
    }
    for (std::size_t i = 0; i < image.cuts.size(); ++i) {
        for (const UsedSector& used : image.cuts[i].outcome.sectors) {
            const auto found = byOffset.find(used.dataOffset);
            if (found != byOffset.end()) found->second->cuts.push_back(static_cast<int>(i));
        }
    }
}

}  // namespace

ImageReport reportImage(DiskImageReader& reader, const std::string& name, unsigned char* buffer) {
    ImageReport image{name, ImageStatus::Ok, 0, reader.imageSize(), {}, {}};
    for (int d = 0; d < reader.diskCount() && reader.readError() == 0; ++d) {
        image.disks.push_back(reportDisk(reader, d));
    }
    prepareForCutting(reader);
    forEachCut([&](const Cut& cut) {
        if (reader.readError() == 0) image.cuts.push_back({cut, readCut(reader, cut, buffer)});
    });
    if (reader.readError() != 0) {
        image.status = ImageStatus::CannotRead;
        image.error = reader.readError();
        image.disks.clear();
        image.cuts.clear();
        return image;
    }
    markCutSectors(image);
    return image;
}

ImageReport reportImageFile(DiskImageReader& reader, const char* path, unsigned char* buffer) {
    if (reader.open(path)) return reportImage(reader, path, buffer);
    const bool unreadable = reader.readError() != 0;
    return {path, unreadable ? ImageStatus::CannotRead : ImageStatus::CannotOpen,
            unreadable ? reader.readError() : reader.openError(), reader.imageSize(), {}, {}};
}

}  // namespace d88
