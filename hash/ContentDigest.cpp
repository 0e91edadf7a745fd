/*
 * Feeds a single SHA-1 with a fixed-size record and then the data bytes of each sector, going
 * through the tracks by index and through a track's sectors by ID. File order therefore counts
 * only between sectors that share an ID. The disk has to be selected before anything else, since
 * the track walk works on the reader's current disk. A failure returns the reader's error and
 * leaves digest as it was.
 */
#include "ContentDigest.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "Hashes.h"
#include "TrackSectors.h"

namespace d88 {
namespace {

// One sector's record in the content digest, before its data bytes.
constexpr std::size_t kRecordTrack = 0;      // the track index
constexpr std::size_t kRecordC = 1;          // C, H, R, N
constexpr std::size_t kRecordH = 2;
constexpr std::size_t kRecordR = 3;
constexpr std::size_t kRecordN = 4;
constexpr std::size_t kRecordDensity = 5;
constexpr std::size_t kRecordDeleted = 6;
constexpr std::size_t kRecordStatus = 7;
constexpr std::size_t kRecordDataSize = 8;   // le16: the header's data size
constexpr std::size_t kRecordPresent = 10;   // le16: the data bytes present, which follow the record
constexpr std::size_t kRecordSize = 12;

// Low byte first whatever the host's own order, so the digest is the same on every machine: 512
// goes in as 00 02.
void putLe16(unsigned char* at, int value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

}  // namespace

std::error_code contentDigest(DiskImageReader& reader, int index, std::array<unsigned char, 20>& digest) {
    Sha1 sha;
    if (!reader.selectDisk(index)) return reader.error();
    const bool shortHeader = hasShortHeader(reader);
    std::vector<SectorEntry> sectors;
    std::vector<unsigned char> data;
    for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
        if (!isContentTrack(reader, t, shortHeader)) continue;
        if (listAllSectors(reader, t, sectors) == Lookup::ReadError) return reader.error();
        // By ID; sectors with the same ID keep their file order.
        std::stable_sort(sectors.begin(), sectors.end(), [](const SectorEntry& a, const SectorEntry& b) {
            return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
        });
        for (const SectorEntry& s : sectors) {
            unsigned char record[kRecordSize] = {};
            record[kRecordTrack] = static_cast<unsigned char>(t);
            record[kRecordC] = s.c;
            record[kRecordH] = s.h;
            record[kRecordR] = s.r;
            record[kRecordN] = s.n;
            record[kRecordDensity] = s.density;
            record[kRecordDeleted] = s.deleted;
            record[kRecordStatus] = s.status;
            putLe16(record + kRecordDataSize, s.dataSize);
            putLe16(record + kRecordPresent, s.available);
            // The record goes in ahead of the data and carries its length, so bytes cannot move
            // from one sector to the next without changing the digest.
            sha.update(ConstByteSpan(record, sizeof record));
            // The buffer must match the bytes present before the read fills it; a sector with none
            // adds its record alone.
            data.resize(static_cast<std::size_t>(s.available));
            if (!reader.readData(s, data)) return reader.error();
            sha.update(data);
        }
    }
    digest = sha.finish();
    return {};
}

}  // namespace d88
