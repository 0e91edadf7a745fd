/*
 * Builds the report of an image by visiting its disks in turn, then running the cuts, then linking
 * the two. For each disk, reportDisk lists the tracks with a non-zero entry and judgeTrack derives
 * their oddities from the listed sectors. markCutSectors comes last, as it needs both the finished
 * tracks and the cut results. Read errors stay in the reader, and reportImage checks them and
 * discards partial results.
 */
#include "ImageReport.h"

#include <climits>

namespace d88 {
namespace {

// Fills in what a present track's listing shows. A standard track holds
// sectors 1 to 16 each once, of the standard size code, with C and H as its
// index gives them.
void judgeTrack(TrackReport& track, bool more) {
    // Counts by sector number. With numbers 1, 2, 2, 3 the repeats are 0, 0, 1, 0, and the second
    // 2 also ends inOrder, which asks for a strict rise.
    int seen[256] = {};
    track.inOrder = true;
    track.otherSizeCodes = 0;
    track.otherIds = 0;
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
        SectorReport& sector = track.sectors[i];
        const SectorEntry& e = sector.entry;
        sector.repeat = seen[e.r]++;
        sector.otherId = e.c != track.cylinder() || e.h != track.head();
        sector.otherSizeCode = e.n != kStandardLayout.sizeCode;
        // Short in either of two ways: the file ends before the data the header promises, or the
        // header promises less than the size code stands for.
        sector.shortData = e.available < e.dataSize || e.dataSize < nominalLength(e.n);
        if (sector.otherId) ++track.otherIds;
        if (sector.otherSizeCode) ++track.otherSizeCodes;
        if (i > 0 && e.r <= track.sectors[i - 1].entry.r) track.inOrder = false;
    }
    for (int r = 0; r < 256; ++r) {
        const bool standard = isStandardSector(r);
        // A sector the listing cannot see may be the one that seems missing.
        if (standard && seen[r] == 0 && !more && !track.sectors.empty()) track.missing.push_back(r);
        if (seen[r] > 1) track.repeated.push_back(r);
        if (!standard && seen[r] > 0) track.extra.push_back(r);
    }
    // The calls follow the order of the enum, which the text relies on. Sectors out of order or
    // with short data add no oddity, so such a track can still be standard.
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

// After a read error the disk comes back partly filled, so the caller must check the reader before
// using it.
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
    for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
        const std::uint32_t entry = reader.trackEntry(t);
        if (entry == 0) continue;
        TrackReport track{};
        track.index = t;
        track.entry = entry;
        // The entry is known to be non-zero here, so a track the reader does not have is one past
        // the disk size. It is kept in the report, but without sectors or oddities.
        track.pastDiskSize = !reader.hasTrack(t);
        if (!track.pastDiskSize) {
            SectorEntry listed[kListedSectors];
            const TrackListing listing = reader.listSectors(t, listed);
            if (listing.status == Lookup::ReadError) return disk;
            for (int i = 0; i < listing.count; ++i) track.sectors.push_back(SectorReport{listed[i], 0, false, false, false, {}});
            judgeTrack(track, listing.full);
        }
        disk.tracks.push_back(std::move(track));
    }
    // Runs after the track loop, while this disk is still the selected one.
    disk.media = fitMedia(reader, reader.diskCount());
    if (reader.error()) return disk;
    disk.fileSystem = cutFileSystem(reader, index);
    return disk;
}

// Marks every sector of the first disk with the cuts that read it: the
// sector at the place in its track's file order where the cut's run found
// it, so that tracks sharing their data are told apart.
void markCutSectors(ImageReport& image) {
    if (image.disks.empty()) return;
    // Indexed by track number, with null for a track whose entry is zero. The pointers hold
    // because the tracks vector does not change below.
    std::vector<TrackReport*> byIndex(kTrackCount, nullptr);
    for (TrackReport& track : image.disks.front().tracks) byIndex[static_cast<std::size_t>(track.index)] = &track;
    for (std::size_t i = 0; i < image.cuts.size(); ++i) {
        for (const UsedSector& used : image.cuts[i].sectors) {
            TrackReport* track = byIndex[static_cast<std::size_t>(used.address.track)];
            // A cut may have used a sector beyond the kListedSectors that the report lists; it
            // then has no mark.
            if (track == nullptr || used.index < 0 || static_cast<std::size_t>(used.index) >= track->sectors.size()) continue;
            track->sectors[static_cast<std::size_t>(used.index)].cuts.push_back(static_cast<int>(i));
        }
    }
}

}  // namespace

// A read error at any stage empties both lists, so a report holds either all disks and cuts or
// none. The name and image size are kept.
ImageReport reportImage(DiskImageReader& reader, const std::string& name) {
    ImageReport image{name, ImageStatus::Ok, {}, reader.imageSize(), {}, {}, {}, {}};
    for (int d = 0; d < reader.diskCount() && !reader.error(); ++d) image.disks.push_back(reportDisk(reader, d));
    if (!reader.error()) image.cuts = runCuts(reader);
    if (reader.error()) {
        image.status = ImageStatus::CannotRead;
        image.error = reader.error();
        image.disks.clear();
        image.cuts.clear();
        return image;
    }
    markCutSectors(image);
    return image;
}


// The size is 0 because the image was never opened; the lists and optional parts stay empty.
ImageReport openFailureReport(const std::string& name, const std::error_code& error) {
    return {name, ImageStatus::CannotOpen, error, 0, {}, {}, {}, {}};
}

}  // namespace d88
