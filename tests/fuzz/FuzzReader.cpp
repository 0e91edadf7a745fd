// Drives every operation of the reader over an arbitrary image in memory and
// checks what must always hold, against the input's own bytes:
// - the disks found and each disk's header fields are the ones the file holds;
// - every sector a lookup or listing gives lies inside the selected disk's
//   part of the file, its index is its place in the listing, and readData
//   copies exactly the bytes it points at;
// - a walk reads no more headers than the largest count it met allows, and
//   stops at no header that could not end it;
// - findSector gives the first listed sector with the ID, and readRun is the
//   chain of findSector lookups stepped by nextSector through the layout it
//   is given: the standard one, and one made from the track's own sectors;
// - repeated calls agree, and nothing of a disk stays after a failed
//   selectDisk, nor shows in a fresh reader over the same source.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "FuzzCheck.h"
#include "MemorySource.h"

namespace {

using d88::Lookup;
using d88::RunRequest;
using d88::SectorAddress;
using d88::SectorEntry;
using d88::StopReason;

// More entries than any walk can list: it reads at most 65,535 headers.
constexpr std::size_t kCapacity = 65536;
SectorEntry listed[kCapacity];
SectorEntry listedAgain[kCapacity];
// A run's bytes, as many as the longest cut reads; a sector's data, as many
// as a header can give.
unsigned char runBytes[d88::longestCut()];
unsigned char dataBytes[65535];

// The chunks a run reported, in order: at most one per 128 bytes of the
// longest run, kept here so that no run allocates.
struct Reported {
    SectorAddress at;
    SectorEntry entry;
};
constexpr std::size_t kMaxChunks = sizeof runBytes / 128 + 1;
Reported reported[kMaxChunks];

// Lookups are made for the first sectors of a track only, and the lookups
// and the runs only once for the tracks that share an entry and the disks
// that share a part of the file, so that an input of thousands of headers
// still runs in a millisecond or so, and one of a few thousand bytes in well
// under a tenth of that.
constexpr int kLookedUp = 16;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

bool sameEntry(const SectorEntry& a, const SectorEntry& b) {
    return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.count == b.count && a.density == b.density &&
           a.deleted == b.deleted && a.status == b.status && a.dataSize == b.dataSize &&
           a.dataOffset == b.dataOffset && a.available == b.available && a.index == b.index;
}

bool sameAddress(const SectorAddress& a, const SectorAddress& b) {
    return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

bool hasId(const SectorEntry& e, const SectorAddress& at) {
    return e.c == at.c && e.h == at.h && e.r == at.r && e.n == at.n;
}

// The sector lies in the selected disk's part of the file, its header just
// before its data, and it is cut short only by the end of that part.
void checkInsideDisk(const d88::DiskImageReader& reader, const SectorEntry& e) {
    D88_CHECK(e.dataOffset >= reader.diskStart() + 16);
    D88_CHECK(e.available >= 0 && e.available <= e.dataSize);
    D88_CHECK(e.dataOffset + e.available <= reader.diskLimit());
    D88_CHECK(e.available == e.dataSize || e.dataOffset + e.available == reader.diskLimit());
}

// The entry says what the 16 header bytes before its data say.
void checkHeaderBytes(const Input& in, const SectorEntry& e) {
    const std::uint8_t* h = in.data + e.dataOffset - 16;
    D88_CHECK(e.c == h[d88::kCylinderOffset] && e.h == h[d88::kHeadOffset] && e.r == h[d88::kRecordOffset] &&
              e.n == h[d88::kSizeCodeOffset]);
    D88_CHECK(e.count == d88::le16(h + d88::kSectorCountOffset));
    D88_CHECK(e.density == h[d88::kDensityOffset] && e.deleted == h[d88::kDeletedOffset] &&
              e.status == h[d88::kStatusOffset]);
    D88_CHECK(e.dataSize == d88::le16(h + d88::kDataSizeOffset));
}

// The track table entry t of the disk header at header.
std::uint32_t entryOf(const std::uint8_t* header, int t) {
    return d88::le32(header + d88::kTrackTableOffset + d88::kTrackEntrySize * static_cast<std::size_t>(t));
}

// No disk is selected: no header field shows, and no track has an entry or
// can be reached. before: the header of the disk selected before, whose
// tracks of entry 0 had nothing to leave, and so are not looked at; null for
// a reader that never had a disk, all of whose tracks are.
void checkNoDisk(d88::DiskImageReader& reader, const std::uint8_t* before) {
    D88_CHECK(reader.diskName()[0] == '\0');
    D88_CHECK(reader.mediaType() == -1);
    D88_CHECK(reader.writeProtect() == 0);
    D88_CHECK(reader.diskStart() == -1);
    D88_CHECK(reader.diskLimit() == 0);
    D88_CHECK(reader.diskSizeField() == 0);
    int hadEntry = -1;  // the first track that had an entry before
    for (int t = 0; t < static_cast<int>(d88::kTrackCount); ++t) {
        if (before != nullptr && entryOf(before, t) == 0) continue;
        D88_CHECK(reader.trackEntry(t) == 0);
        D88_CHECK(!reader.hasTrack(t));
        if (before != nullptr && hadEntry < 0) hadEntry = t;
    }
    const int track = std::max(hadEntry, 0);
    const SectorAddress at{track, d88::cylinderOf(track), d88::headOf(track), 1, 1};
    D88_CHECK(reader.findSector(at).status == Lookup::TrackAbsent);
    D88_CHECK(reader.listSectors(at.track, {listed, kCapacity}).status == Lookup::TrackAbsent);
}

// A lookup agrees with the track's listing: the first listed sector with the
// ID, or NotFound when none is listed. readData copies the data's first
// bytes: all of them that are there, or one.
void checkLookup(d88::DiskImageReader& reader, const Input& in, const SectorAddress& at, int count) {
    const d88::SectorLookup found = reader.findSector(at);
    const SectorEntry* first = std::find_if(listed, listed + count, [&](const SectorEntry& e) { return hasId(e, at); });
    if (first == listed + count) {
        D88_CHECK(found.status == Lookup::NotFound);
        return;
    }
    D88_CHECK(found.status == (first->available == first->dataSize ? Lookup::Found : Lookup::CutShort));
    D88_CHECK(sameEntry(found.sector, *first));
    for (const int want : {first->available, std::min(first->available, 1)}) {
        const std::size_t n = static_cast<std::size_t>(want);
        D88_CHECK(reader.readData(found.sector, {dataBytes, n}));
        D88_CHECK(std::memcmp(dataBytes, in.data + first->dataOffset, n) == 0);
    }
}

// Why a run that looked up found at its step cannot take want bytes there,
// or None when it can.
StopReason expectedStop(const d88::SectorLookup& found, int want) {
    switch (found.status) {
        case Lookup::TrackAbsent: return StopReason::TrackAbsent;
        case Lookup::NotFound: return StopReason::SectorNotFound;
        case Lookup::ReadError: return StopReason::ReadError;
        case Lookup::Found:
        case Lookup::CutShort: break;
    }
    if (found.sector.available >= want) return StopReason::None;
    return found.sector.dataSize < want ? StopReason::SectorShort : StopReason::DataCutOff;
}

// readRun is the chain of findSector lookups from its first address on,
// stepped by nextSector through the run's layout: what it read, where it
// stopped and why, and the sectors it reported.
void checkRun(d88::DiskImageReader& reader, const Input& in, const RunRequest& run) {
    std::size_t reports = 0;
    const d88::RunResult result = reader.readRun(run, runBytes, [&](const SectorAddress& at, const SectorEntry& e) {
        D88_CHECK(reports < kMaxChunks);
        reported[reports++] = {at, e};
    });
    const int length = std::min(run.length, static_cast<int>(sizeof runBytes));
    SectorAddress at = run.start;
    int done = 0;
    std::size_t chunks = 0;
    StopReason reason = StopReason::None;
    while (done < length) {
        // The first sector's size code gives its chunk, the layout's the rest.
        const int want = std::min(d88::nominalLength(at.n), length - done);
        const d88::SectorLookup found = reader.findSector(at);
        reason = expectedStop(found, want);
        if (reason != StopReason::None) {
            D88_CHECK(sameAddress(result.stop, at));
            D88_CHECK(result.chunk == want);
            if (found.status == Lookup::CutShort || found.status == Lookup::Found) {
                D88_CHECK(sameEntry(result.stopped, found.sector));
            }
            break;
        }
        checkInsideDisk(reader, found.sector);
        D88_CHECK(chunks < reports);
        D88_CHECK(sameAddress(reported[chunks].at, at));
        D88_CHECK(sameEntry(reported[chunks].entry, found.sector));
        D88_CHECK(std::memcmp(runBytes + done, in.data + found.sector.dataOffset, static_cast<std::size_t>(want)) == 0);
        ++chunks;
        done += want;
        at = d88::nextSector(at, run.layout);
    }
    D88_CHECK(result.reason == reason);
    D88_CHECK(result.done == done);
    D88_CHECK(reports == chunks);
}

// What a track's walk gave, for the tracks that share its entry.
struct Walked {
    d88::TrackListing listing;
    SectorEntry first, last;
};

// Checks the track's walk in full, its lookups and its runs.
Walked checkTrack(d88::DiskImageReader& reader, const Input& in, int track) {
    const d88::TrackListing listing = reader.listSectors(track, {listed, kCapacity});
    const SectorAddress standard{track, d88::cylinderOf(track), d88::headOf(track), 1, d88::kStandardLayout.sizeCode};
    if (!reader.hasTrack(track)) {
        D88_CHECK(listing.status == Lookup::TrackAbsent && listing.count == 0 && listing.headers == 0);
        D88_CHECK(reader.findSector(standard).status == Lookup::TrackAbsent);
        return {listing, {}, {}};
    }
    D88_CHECK(listing.status == Lookup::Found && !listing.full);
    const int count = listing.count;

    // The headers are the ones the track holds, one after another from its
    // entry on, each inside the disk and numbered by its place.
    std::int64_t position = reader.diskStart() + reader.trackEntry(track);
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        const SectorEntry& e = listed[i];
        D88_CHECK(e.index == i);
        D88_CHECK(e.dataOffset == position + 16);
        checkInsideDisk(reader, e);
        checkHeaderBytes(in, e);
        D88_CHECK(e.count != 0);
        largest = std::max(largest, e.count);
        // The walk went on past this header, so it could not end it: not the
        // one that counts itself last, and fewer headers than any count gave.
        if (i + 1 < count) D88_CHECK(i != e.count - 1 && i + 1 < largest);
        position = e.dataOffset + e.dataSize;
    }

    // The bound: at most 65,535 headers, no more than the largest count met
    // (one header when the first one says 0), and the listed ones plus at
    // most a final header of count 0.
    D88_CHECK(listing.headers <= 65535);
    D88_CHECK(listing.headers <= std::max(largest, 1));
    D88_CHECK(listing.headers == count || listing.headers == count + 1);
    const bool headerFits = reader.diskLimit() - position >= 16;
    if (listing.headers == count + 1) {
        D88_CHECK(headerFits && d88::le16(in.data + position + d88::kSectorCountOffset) == 0);
    } else if (count > 0) {
        // The walk ended at its last listed header or where no further one fits.
        const SectorEntry& last = listed[count - 1];
        D88_CHECK(last.count == count || count >= largest || !headerFits);
    } else {
        D88_CHECK(!headerFits);
    }
    const Walked walked{listing, count > 0 ? listed[0] : SectorEntry{}, count > 0 ? listed[count - 1] : SectorEntry{}};

    // The same walk again, whole, with room for the sectors looked up, and
    // with room for one entry, where it ends at the second header.
    const d88::TrackListing again = reader.listSectors(track, {listedAgain, kCapacity});
    D88_CHECK(again.status == listing.status && again.count == count && again.headers == listing.headers);
    for (int i = 0; i < count; ++i) D88_CHECK(sameEntry(listedAgain[i], listed[i]));
    const int ids = std::min(count, kLookedUp);
    for (const int room : {ids, 1}) {
        const d88::TrackListing some = reader.listSectors(track, {listedAgain, static_cast<std::size_t>(room)});
        D88_CHECK(some.status == Lookup::Found);
        D88_CHECK(some.count == std::min(count, room) && some.full == (count > room));
        for (int i = 0; i < some.count; ++i) D88_CHECK(sameEntry(listedAgain[i], listed[i]));
    }

    for (int i = 0; i < ids; ++i) {
        checkLookup(reader, in, {track, listed[i].c, listed[i].h, listed[i].r, listed[i].n}, count);
    }
    // The IDs a standard track holds, unless looked up above already. With
    // no sector listed, no lookup compares an ID: one stands for them all.
    for (int r = 1; r <= (count > 0 ? 16 : 1); ++r) {
        const SectorAddress at{track, standard.c, standard.h, r, standard.n};
        if (std::none_of(listed, listed + ids, [&](const SectorEntry& e) { return hasId(e, at); })) {
            checkLookup(reader, in, at, count);
        }
    }
    if (count == 0) return walked;
    // A track's worth of sectors from its first one, through the standard
    // layout.
    const SectorEntry& e = listed[0];
    const std::int64_t trackLength = 16LL * d88::nominalLength(e.n);
    checkRun(reader, in,
             {{track, e.c, e.h, e.r, e.n}, static_cast<int>(std::min<std::int64_t>(trackLength, sizeof runBytes)),
              d88::kStandardLayout});
    // Three chunks from the last sector looked up, over a layout of the
    // track's own: its first and last numbers, its first size code, and one
    // head or two as the first head's lowest bit says. The second chunk is
    // the next track's first sector.
    const SectorEntry& l = listed[ids - 1];
    const d88::TrackLayout own{e.r, l.r, e.n, 1 + (e.h & 1)};
    const std::int64_t three = 3LL * d88::nominalLength(l.n);
    checkRun(reader, in,
             {{track, l.c, l.h, l.r, l.n}, static_cast<int>(std::min<std::int64_t>(three, sizeof runBytes)), own});
    return walked;
}

// A track whose entry an earlier one has walks the same: its lookups and runs
// would then add nothing.
void checkSameWalk(d88::DiskImageReader& reader, int track, const Walked& earlier) {
    // Its status says whether it can be reached, as hasTrack would.
    const d88::TrackListing listing = reader.listSectors(track, {listedAgain, kCapacity});
    D88_CHECK(listing.status == earlier.listing.status && listing.count == earlier.listing.count &&
              listing.headers == earlier.listing.headers && !listing.full);
    if (listing.count > 0) {
        D88_CHECK(sameEntry(listedAgain[0], earlier.first));
        D88_CHECK(sameEntry(listedAgain[listing.count - 1], earlier.last));
    }
}

// Whether a track of the disk whose header is at header can be reached, from
// the header's bytes alone: its entry is not 0 and lies within a disk size
// that fits an int.
bool reachable(const std::uint8_t* header, std::uint32_t entry) {
    const std::uint32_t size = d88::le32(header + d88::kDiskSizeOffset);
    return entry != 0 && size <= 0x7FFFFFFFu && entry <= size;
}

// again: the disk before lies over the same part of the file, from the same
// start to the same limit, and so has the same header and the same walks;
// where it lies is checked, its header and tracks not again.
void checkDisk(d88::DiskImageReader& reader, const Input& in, const d88fuzz::DiskStarts& starts, int disk,
               bool again) {
    D88_CHECK(reader.selectDisk(disk));
    const std::int64_t start = starts.at[disk];
    const std::uint8_t* header = in.data + start;
    D88_CHECK(reader.diskStart() == start);
    D88_CHECK(reader.diskLimit() == starts.boundary(disk + 1, in.size));
    D88_CHECK(reader.diskSizeField() == d88::le32(header + d88::kDiskSizeOffset));
    if (again) return;
    const std::size_t nameLength = std::strlen(reader.diskName());
    D88_CHECK(nameLength <= d88::kNameLength);
    D88_CHECK(std::memcmp(reader.diskName(), header + d88::kNameOffset, nameLength) == 0);
    D88_CHECK(nameLength == d88::kNameLength || header[d88::kNameOffset + nameLength] == 0);
    D88_CHECK(reader.mediaType() == header[d88::kMediaTypeOffset]);
    D88_CHECK(reader.writeProtect() == header[d88::kWriteProtectOffset]);

    // Every entry as the header holds it, reachable as the header says; the
    // tracks outside the table, and the first one that cannot be reached,
    // read as absent. The reachable tracks in the order of their entries:
    // the first track of an entry is checked in full, every other one of it
    // must walk the same.
    for (const int outside : {-1, static_cast<int>(d88::kTrackCount)}) {
        D88_CHECK(reader.trackEntry(outside) == 0 && !reader.hasTrack(outside));
        checkTrack(reader, in, outside);
    }
    std::pair<std::uint32_t, int> present[d88::kTrackCount];
    std::size_t presentCount = 0;
    bool absentSeen = false;
    for (int t = 0; t < static_cast<int>(d88::kTrackCount); ++t) {
        const std::uint32_t entry = entryOf(header, t);
        D88_CHECK(reader.trackEntry(t) == entry);
        const bool reach = reachable(header, entry);
        D88_CHECK(reader.hasTrack(t) == reach);
        if (reach) {
            present[presentCount++] = {entry, t};
        } else if (!absentSeen) {
            checkTrack(reader, in, t);
            absentSeen = true;
        }
    }
    std::sort(present, present + presentCount);
    Walked first{};
    for (std::size_t i = 0; i < presentCount; ++i) {
        if (i == 0 || present[i].first != present[i - 1].first) {
            first = checkTrack(reader, in, present[i].second);
        } else {
            checkSameWalk(reader, present[i].second, first);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in{data, size};
    d88::MemorySource source(data, size);
    d88::DiskImageReader reader(source);
    D88_CHECK(!reader.error());
    D88_CHECK(reader.imageSize() == static_cast<std::int64_t>(size));
    const d88fuzz::DiskStarts starts = d88fuzz::diskStarts(data, size);
    const int count = reader.diskCount();
    D88_CHECK(count >= 0 && count <= d88::kMaxDisks);
    D88_CHECK(count == starts.count);

    // The starts never fall, so a disk over the same part of the file as an
    // earlier one lies over the same part as the one before it. Of a row of
    // such disks (size fields of 0), the first and the last are selected:
    // those between them lie where both do.
    const auto samePart = [&](int disk) {
        return disk > 0 && disk < count && starts.boundary(disk - 1, size) == starts.boundary(disk, size) &&
               starts.boundary(disk, size) == starts.boundary(disk + 1, size);
    };
    for (int disk = 0; disk < count; ++disk) {
        const bool again = samePart(disk);
        if (again && samePart(disk - 1) && samePart(disk + 1)) continue;
        checkDisk(reader, in, starts, disk, again);
    }

    // Nothing of a selected disk survives a failed selection, past the last
    // disk or before the first, and none shows in a fresh reader over the
    // same source, before it selects one, while another reader has a disk
    // selected; between them, the cuts' runs on the disk they are cut from.
    d88::DiskImageReader fresh(source);
    D88_CHECK(fresh.diskCount() == count && !fresh.error());
    if (count > 0) {
        D88_CHECK(!reader.selectDisk(count));
        checkNoDisk(reader, data + starts.at[count - 1]);
        D88_CHECK(reader.selectDisk(0));
        for (const d88::Cut& cut : d88::kCuts) checkRun(reader, in, cut.run());
        checkNoDisk(fresh, nullptr);
        D88_CHECK(!reader.selectDisk(-1));
        checkNoDisk(reader, data);
    } else {
        D88_CHECK(!reader.selectDisk(0));
        checkNoDisk(fresh, nullptr);
    }
    D88_CHECK(!reader.error());
    return 0;
}
