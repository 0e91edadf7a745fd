// Drives every operation of the reader over an arbitrary image in memory and
// checks what must always hold, against the input's own bytes:
// - the disks found and each disk's header fields are the ones the file holds;
// - every sector a lookup or listing gives lies inside the selected disk's
//   part of the file, and readSector copies exactly the bytes it points at;
// - a walk reads no more headers than the largest count it met allows, and
//   stops at no header that could not end it;
// - findSector gives the first listed sector with the ID, and readRun is the
//   chain of findSector lookups it stands for;
// - repeated calls agree, and nothing of a disk stays after open(nullptr), a
//   reopen or a failed selectDisk.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CutRun.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "FuzzCheck.h"
#include "MemorySource.h"

namespace {

using d88::Lookup;
using d88::SectorAddress;
using d88::SectorEntry;

// More entries than any walk can list: it reads at most 65,535 headers.
constexpr int kCapacity = 65536;
SectorEntry listed[kCapacity];
SectorEntry listedAgain[kCapacity];
unsigned char buffer[d88::kCutBufferSize];

// Lookups are made for the first sectors of a track only, and the lookups
// and the run only once for tracks that share an entry, so that an input of
// thousands of headers still runs in a millisecond or so.
constexpr int kLookedUp = 16;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

bool sameEntry(const SectorEntry& a, const SectorEntry& b) {
    return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.count == b.count && a.density == b.density &&
           a.deleted == b.deleted && a.status == b.status && a.dataSize == b.dataSize &&
           a.dataOffset == b.dataOffset && a.available == b.available;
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

void checkNoDisk(d88::DiskImageReader& reader) {
    D88_CHECK(reader.diskName()[0] == '\0');
    D88_CHECK(reader.mediaType() == -1);
    D88_CHECK(reader.writeProtect() == 0);
    D88_CHECK(reader.diskStart() == -1);
    D88_CHECK(reader.diskSizeField() == 0);
    for (int t = 0; t < static_cast<int>(d88::kTrackCount); ++t) {
        D88_CHECK(reader.trackEntry(t) == 0);
        D88_CHECK(!reader.hasTrack(t));
    }
    D88_CHECK(reader.findSector({0, 0, 0, 1, 1}).status == Lookup::TrackAbsent);
    D88_CHECK(reader.listSectors(0, listed, kCapacity).status == Lookup::TrackAbsent);
}

// A lookup agrees with the track's listing: the first listed sector with the
// ID, or NotFound when none is listed.
void checkLookup(d88::DiskImageReader& reader, const Input& in, const SectorAddress& at, int count) {
    const d88::SectorLookup found = reader.findSector(at);
    const SectorEntry* first = std::find_if(listed, listed + count, [&](const SectorEntry& e) { return hasId(e, at); });
    if (first == listed + count) {
        D88_CHECK(found.status == Lookup::NotFound);
        D88_CHECK(reader.readSector(at.track, at.c, at.h, at.r, at.n, buffer, d88::kCutBufferSize) == 0);
        return;
    }
    D88_CHECK(found.status == (first->available == first->dataSize ? Lookup::Found : Lookup::CutShort));
    D88_CHECK(sameEntry(found.sector, *first));
    for (int limit : {-1, 1, d88::kCutBufferSize}) {
        const int got = reader.readSector(at.track, at.c, at.h, at.r, at.n, buffer, limit);
        D88_CHECK(got == std::min(first->available, std::max(limit, 0)));
        D88_CHECK(std::memcmp(buffer, in.data + first->dataOffset, static_cast<std::size_t>(got)) == 0);
    }
}

// readRun is the chain of findSector lookups from its first address on:
// what it read, where it stopped and why, and the sectors it reported.
void checkRun(d88::DiskImageReader& reader, const Input& in, const SectorAddress& start, int length) {
    std::vector<std::pair<SectorAddress, SectorEntry>> reported;
    const d88::RunResult result = reader.readRun(start, buffer, length, [&](const SectorAddress& at, const SectorEntry& e) {
        reported.emplace_back(at, e);
    });
    const int chunk = d88::nominalLength(start.n);
    SectorAddress at = start;
    int done = 0;
    std::size_t chunks = 0;
    while (done < length) {
        const int want = std::min(chunk, length - done);
        const d88::SectorLookup found = reader.findSector(at);
        const bool whole =
            (found.status == Lookup::Found || found.status == Lookup::CutShort) && found.sector.available >= want;
        if (!whole) {
            D88_CHECK(sameAddress(result.stop, at));
            D88_CHECK(result.lookup.status == found.status);
            if (found.status == Lookup::CutShort || found.status == Lookup::Found) {
                D88_CHECK(sameEntry(result.lookup.sector, found.sector));
            }
            break;
        }
        checkInsideDisk(reader, found.sector);
        D88_CHECK(chunks < reported.size());
        D88_CHECK(sameAddress(reported[chunks].first, at));
        D88_CHECK(sameEntry(reported[chunks].second, found.sector));
        D88_CHECK(std::memcmp(buffer + done, in.data + found.sector.dataOffset, static_cast<std::size_t>(want)) == 0);
        ++chunks;
        done += want;
        reader.nextSector(at.track, at.c, at.h, at.r);
    }
    D88_CHECK(result.done == done);
    D88_CHECK(reported.size() == chunks);
}

// repeated: an earlier track of the disk has the same entry, and so the same
// listing; the lookups by its IDs and its run then add nothing.
void checkTrack(d88::DiskImageReader& reader, const Input& in, int track, bool repeated) {
    const d88::TrackListing listing = reader.listSectors(track, listed, kCapacity);
    const SectorAddress standard{track, track / 2, track % 2, 1, 1};
    if (!reader.hasTrack(track)) {
        D88_CHECK(listing.status == Lookup::TrackAbsent && listing.count == 0 && listing.headers == 0);
        D88_CHECK(reader.findSector(standard).status == Lookup::TrackAbsent);
        D88_CHECK(reader.listSectorIds(track, buffer, 64) == 0);
        return;
    }
    D88_CHECK(listing.status == Lookup::Found && !listing.full);
    const int count = listing.count;

    // The headers are the ones the track holds, one after another from its
    // entry on, each inside the disk.
    std::int64_t position = reader.diskStart() + reader.trackEntry(track);
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        const SectorEntry& e = listed[i];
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

    // The same walk again, and with little room.
    const d88::TrackListing again = reader.listSectors(track, listedAgain, kCapacity);
    D88_CHECK(again.status == listing.status && again.count == count && again.headers == listing.headers);
    for (int i = 0; i < count; ++i) D88_CHECK(sameEntry(listedAgain[i], listed[i]));
    const d88::TrackListing one = reader.listSectors(track, listedAgain, 1);
    D88_CHECK(one.count == std::min(count, 1) && one.full == (count > 1));
    if (count > 0) D88_CHECK(sameEntry(listedAgain[0], listed[0]));

    if (repeated) return;

    // The IDs as listSectorIds gives them, room for whole IDs only.
    const int ids = std::min(count, kLookedUp);
    const int written = reader.listSectorIds(track, buffer, 4 * ids + 3);
    D88_CHECK(written == 4 * ids);
    for (int i = 0; i < ids; ++i) {
        D88_CHECK(buffer[4 * i] == listed[i].c && buffer[4 * i + 1] == listed[i].h && buffer[4 * i + 2] == listed[i].r &&
                  buffer[4 * i + 3] == listed[i].n);
    }

    for (int i = 0; i < ids; ++i) {
        checkLookup(reader, in, {track, listed[i].c, listed[i].h, listed[i].r, listed[i].n}, count);
    }
    // The IDs a standard track holds, unless looked up above already.
    for (int r = 1; r <= 16; ++r) {
        const SectorAddress at{track, standard.c, standard.h, r, standard.n};
        if (std::none_of(listed, listed + ids, [&](const SectorEntry& e) { return hasId(e, at); })) {
            checkLookup(reader, in, at, count);
        }
    }
    // A track's worth of sectors from its first one, with the reader's
    // sector range at the cuts' 1..16.
    if (count > 0) {
        const SectorEntry& e = listed[0];
        const int length = static_cast<int>(std::min<std::int64_t>(16LL * d88::nominalLength(e.n), d88::kCutBufferSize));
        checkRun(reader, in, {track, e.c, e.h, e.r, e.n}, length);
    }
}

void checkDisk(d88::DiskImageReader& reader, const Input& in, const std::vector<std::int64_t>& starts, int disk) {
    D88_CHECK(reader.selectDisk(disk));
    const std::int64_t start = starts[static_cast<std::size_t>(disk)];
    D88_CHECK(reader.diskStart() == start);
    D88_CHECK(reader.diskLimit() ==
              (disk + 1 < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(disk) + 1]
                                                          : static_cast<std::int64_t>(in.size)));
    const std::uint8_t* header = in.data + start;
    const std::size_t nameLength = std::strlen(reader.diskName());
    D88_CHECK(nameLength <= d88::kNameLength);
    D88_CHECK(std::memcmp(reader.diskName(), header + d88::kNameOffset, nameLength) == 0);
    D88_CHECK(nameLength == d88::kNameLength || header[d88::kNameOffset + nameLength] == 0);
    D88_CHECK(reader.mediaType() == header[d88::kMediaTypeOffset]);
    D88_CHECK(reader.writeProtect() == header[d88::kWriteProtectOffset]);
    D88_CHECK(reader.diskSizeField() == d88::le32(header + d88::kDiskSizeOffset));
    D88_CHECK(reader.trackEntry(-1) == 0 && reader.trackEntry(static_cast<int>(d88::kTrackCount)) == 0);
    for (int t = 0; t < static_cast<int>(d88::kTrackCount); ++t) {
        D88_CHECK(reader.trackEntry(t) == d88::le32(header + d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t)));
    }
    reader.setSectorRange(d88::kStandardTrack.firstSector, d88::kStandardTrack.lastSector);
    std::vector<std::uint32_t> entries;
    for (int t = -1; t <= static_cast<int>(d88::kTrackCount); ++t) {
        const std::uint32_t entry = reader.trackEntry(t);
        const bool repeated = std::find(entries.begin(), entries.end(), entry) != entries.end();
        if (!repeated) entries.push_back(entry);
        checkTrack(reader, in, t, repeated);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in{data, size};
    d88::MemorySource source(data, size);
    static d88::DiskImageReader reader;  // reused, as one process reuses it across opens
    D88_CHECK(reader.open(source));
    D88_CHECK(reader.imageSize() == static_cast<std::int64_t>(size));
    const std::vector<std::int64_t> starts = d88fuzz::diskStarts(data, size);
    const int count = reader.diskCount();
    D88_CHECK(count >= 0 && count <= d88::kMaxDisks);
    D88_CHECK(count == static_cast<int>(starts.size()));
    checkNoDisk(reader);

    for (int disk = 0; disk < count; ++disk) checkDisk(reader, in, starts, disk);

    // The cuts' runs, on the disk and with the sector range they are read with.
    d88::prepareForCutting(reader);
    if (count > 0) {
        d88::forEachCut([&](const d88::Cut& cut) {
            checkRun(reader, in, {cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode}, cut.skip + cut.length);
        });
    }

    // Nothing of a selected disk survives a failed selection, a reopen or a close.
    D88_CHECK(!reader.selectDisk(count));
    checkNoDisk(reader);
    if (count > 0) {
        D88_CHECK(reader.selectDisk(count - 1));
        D88_CHECK(!reader.selectDisk(-1));
        checkNoDisk(reader);
        D88_CHECK(reader.selectDisk(0));
        D88_CHECK(reader.open(source) && reader.diskCount() == count);
        checkNoDisk(reader);
    }
    D88_CHECK(reader.readError() == 0);
    D88_CHECK(reader.open(nullptr));
    D88_CHECK(reader.diskCount() == 0 && reader.imageSize() == 0 && !reader.selectDisk(0));
    checkNoDisk(reader);
    return 0;
}
