/*
 * Builds a whole HFE image in memory from the reader's current disk. A first pass lists the
 * sectors of every content track, which settles the number of cylinders and the file's encoding.
 * The header and track list are laid out next, then each cylinder's two sides are encoded and
 * appended interleaved. Any failure returns at once, with the track's index where a track is to
 * blame, so out is a complete file only after Ok.
 */
#include "HfeFile.h"

#include <cstring>

#include "HfeLayout.h"
#include "TrackEncoder.h"
#include "TrackSectors.h"

namespace d88 {
namespace {

// The two statuses besides 0 that can be encoded; any other stops the file with OtherStatus.
constexpr unsigned char kIdCrcError = 0xA0;
constexpr unsigned char kDataCrcError = 0xB0;

// Low byte first, written over bytes that out must already hold.
void put16(std::vector<unsigned char>& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<unsigned char>(value & 0xFFu);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFFu);
}

bool isFm(const SectorEntry& e) { return (e.density & 0x40) != 0; }

// One track's sectors as they are encoded, their data read; the status
// that stops the file otherwise.
HfeStatus trackSectors(DiskImageReader& reader, const std::vector<SectorEntry>& entries,
                       std::vector<std::vector<unsigned char>>& data, std::vector<TrackSector>& sectors) {
    // The sectors hold spans into data, so data has to stay untouched until the track is encoded;
    // the next call replaces both.
    data.assign(entries.size(), {});
    sectors.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SectorEntry& e = entries[i];
        if (isFm(e) != isFm(entries.front())) return HfeStatus::MixedDensity;
        if (e.status != 0 && e.status != kIdCrcError && e.status != kDataCrcError) return HfeStatus::OtherStatus;
        // The smaller of the two sizes: a sector whose header says 512 with 300 bytes present
        // gives 300.
        data[i].resize(static_cast<std::size_t>(e.available < e.dataSize ? e.available : e.dataSize));
        if (!reader.readData(e, data[i])) return HfeStatus::ReadError;
        sectors.push_back({e.c, e.h, e.r, e.n, e.deleted != 0, e.status == kIdCrcError, e.status == kDataCrcError,
                           ConstByteSpan(data[i].data(), data[i].size())});
    }
    return HfeStatus::Ok;
}

}  // namespace

HfeResult encodeHfe(DiskImageReader& reader, DriveRate rate, std::vector<unsigned char>& out) {
    const bool shortHeader = hasShortHeader(reader);
    std::vector<std::vector<SectorEntry>> tracks(kTrackCount);
    int last = -1;
    for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
        if (!isContentTrack(reader, t, shortHeader)) continue;
        const Lookup status = listAllSectors(reader, t, tracks[static_cast<std::size_t>(t)]);
        if (status == Lookup::ReadError) return {HfeStatus::ReadError, -1};
        // A track without a usable sector list counts as empty and is encoded as a blank one.
        if (status != Lookup::Found) tracks[static_cast<std::size_t>(t)].clear();
        if (!tracks[static_cast<std::size_t>(t)].empty()) last = t;
    }
    // With track 79 last this gives 40 cylinders, and with 78 last also 40, side 1 of the final
    // one blank. A disk without sectors still gets one blank cylinder, since -1 / 2 is 0.
    const int cylinders = last / 2 + 1;
    // The first sector speaks for its track; trackSectors refuses the track later if another one
    // differs.
    auto fm = [&](int t) { return !tracks[static_cast<std::size_t>(t)].empty() && isFm(tracks[static_cast<std::size_t>(t)].front()); };
    // The file's encoding is FM when every track that holds sectors is FM;
    // track 0's sides say theirs where it differs.
    bool allFm = last >= 0;
    for (int t = 0; t <= last; ++t) {
        if (!tracks[static_cast<std::size_t>(t)].empty() && !fm(t)) allFm = false;
    }
    const unsigned char encoding = allFm ? kHfeIsoIbmFm : kHfeIsoIbmMfm;

    // Each MFM byte is 16 cells, hence two bytes a data byte: 6250 at 250 kbit/s and 300 rpm makes
    // 12500 a side, and both sides fill 49 blocks. An FM side comes to the same size, half the
    // bytes at 32 cells each.
    const std::size_t sideBytes = static_cast<std::size_t>(trackCapacity(rate, Encoding::Mfm)) * 2;
    const std::size_t trackBlocks = (sideBytes * 2 + kHfeBlockSize - 1) / kHfeBlockSize;
    const std::size_t listBlocks = (static_cast<std::size_t>(cylinders) * kHfeTrackEntrySize + kHfeBlockSize - 1) / kHfeBlockSize;
    // The header block and the track list, filled with 0xFF so that whatever is not set below
    // reads as that.
    out.assign(kHfeBlockSize * (1 + listBlocks), 0xFF);
    std::memcpy(out.data() + kHfeSignatureOffset, kHfeSignature, sizeof kHfeSignature - 1);
    out[kHfeRevisionOffset] = 0;
    out[kHfeTracksOffset] = static_cast<unsigned char>(cylinders);
    out[kHfeSidesOffset] = 2;
    out[kHfeEncodingOffset] = encoding;
    put16(out, kHfeBitRateOffset, static_cast<std::size_t>(rate.kbitPerSecond));
    put16(out, kHfeRpmOffset, static_cast<std::size_t>(rate.rpm));
    out[kHfeInterfaceOffset] = kHfeGenericShugart;
    out[kHfeUnusedOffset] = 0;
    put16(out, kHfeTrackListOffset, 1);
    out[kHfeWriteAllowedOffset] = reader.writeProtect() != 0 ? 0x00 : 0xFF;
    out[kHfeSingleStepOffset] = 0xFF;
    for (int side = 0; side < 2; ++side) {
        // With FM on track 0 side 0 and MFM on the other tracks, the file says MFM and side 0 gets
        // flag 0x00 with the FM encoding.
        const bool differs = last >= side && !tracks[static_cast<std::size_t>(side)].empty() && (fm(side) != allFm);
        out[side == 0 ? kHfeTrack0S0AltOffset : kHfeTrack0S1AltOffset] = differs ? 0x00 : 0xFF;
        out[side == 0 ? kHfeTrack0S0EncodingOffset : kHfeTrack0S1EncodingOffset] =
            differs ? (fm(side) ? kHfeIsoIbmFm : kHfeIsoIbmMfm) : 0xFF;
    }

    std::vector<std::vector<unsigned char>> data;
    std::vector<TrackSector> sectors;
    std::vector<unsigned char> side[2];
    for (int c = 0; c < cylinders; ++c) {
        // The size of out is a whole number of blocks here, as it starts so and grows by
        // trackBlocks, so this is where the cylinder's cells will begin.
        const std::size_t block = out.size() / kHfeBlockSize;
        const std::size_t entry = kHfeBlockSize + static_cast<std::size_t>(c) * kHfeTrackEntrySize;
        put16(out, entry + kHfeTrackEntryBlock, block);
        put16(out, entry + kHfeTrackEntryLength, sideBytes * 2);
        for (int h = 0; h < 2; ++h) {
            const int t = c * 2 + h;
            std::vector<unsigned char>& cells = side[h];
            cells.clear();
            const std::vector<SectorEntry>& entries = tracks[static_cast<std::size_t>(t)];
            if (entries.empty()) {
                // Blank sides take the MFM capacity even in an FM file, because the copy below
                // reads sideBytes from both sides.
                encodeBlankTrack(trackCapacity(rate, Encoding::Mfm), cells);
                continue;
            }
            const HfeStatus status = trackSectors(reader, entries, data, sectors);
            if (status != HfeStatus::Ok) return {status, status == HfeStatus::ReadError ? -1 : t};
            const Encoding e = fm(t) ? Encoding::Fm : Encoding::Mfm;
            if (!encodeTrack(e, sectors, trackCapacity(rate, e), cells)) return {HfeStatus::TrackTooLong, t};
        }
        // Both sides in turn, 256 bytes of each a block.
        out.resize(out.size() + trackBlocks * kHfeBlockSize, 0xFF);
        // Taken only after the resize, which may move the buffer.
        unsigned char* to = out.data() + block * kHfeBlockSize;
        for (std::size_t at = 0; at < sideBytes; at += kHfeSideChunk) {
            // The last piece can be short: of 12500 bytes, 48 chunks leave 212, and the rest of
            // that half block keeps its 0xFF.
            const std::size_t n = sideBytes - at < kHfeSideChunk ? sideBytes - at : kHfeSideChunk;
            std::memcpy(to, side[0].data() + at, n);
            std::memcpy(to + kHfeSideChunk, side[1].data() + at, n);
            to += kHfeBlockSize;
        }
    }
    return {HfeStatus::Ok, -1};
}

}  // namespace d88
