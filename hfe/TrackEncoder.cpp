/*
 * Lays out one revolution of a floppy track as FM or MFM cells. encodeTrack sizes the gap after
 * each data field, then drives a TrackWriter through the fields in disk order; the writer picks
 * the cell encoding and counts track bytes, and the closing gap uses that count to reach the
 * capacity. One Crc16 goes through mark, field and crc, in that order, for the ID and again for
 * the data.
 */
#include "TrackEncoder.h"

#include "CellWriter.h"
#include "Crc16.h"

namespace d88 {
namespace {

// The address marks after the sync.
constexpr unsigned char kIndexMark = 0xFC;
constexpr unsigned char kIdMark = 0xFE;
constexpr unsigned char kDataMark = 0xFB;
constexpr unsigned char kDeletedDataMark = 0xF8;
constexpr unsigned char kMfmSyncByte = 0xA1;  // the data byte of kMfmSyncA1, counted in the CRC

// Writes bytes of one encoding and counts them, so that the track can be
// filled to its end.
class TrackWriter {
public:
    TrackWriter(Encoding encoding, std::vector<unsigned char>& out) : encoding_(encoding), cells_(out) {}

    void byte(unsigned char b) {
        if (encoding_ == Encoding::Mfm) {
            cells_.mfm(b);
        } else {
            cells_.fm(b);
        }
        ++written_;
    }
    void repeat(unsigned char b, int count) {
        for (int i = 0; i < count; ++i) byte(b);
    }
    // The sync before a mark, and the mark; crc starts over from it.
    void mark(unsigned char m, Crc16& crc) {
        const TrackFormat& f = formatOf(encoding_);
        repeat(0x00, f.sync);
        crc = Crc16();
        if (encoding_ == Encoding::Mfm) {
            for (int i = 0; i < 3; ++i) {
                cells_.mfmCells(m == kIndexMark ? kMfmSyncC2 : kMfmSyncA1);
                crc.add(kMfmSyncByte);
            }
            cells_.mfm(m);
            // The three sync bytes and the mark go straight to cells_, past byte(), so they are
            // counted here; leaving them out would make the closing gap too long.
            written_ += 4;
        } else {
            cells_.fm(m, m == kIndexMark ? kFmIndexClock : kFmMarkClock);
            ++written_;
        }
        crc.add(m);
    }
    void field(const unsigned char* bytes, std::size_t size, Crc16& crc) {
        for (std::size_t i = 0; i < size; ++i) byte(bytes[i]);
        crc.add(bytes, size);
    }
    // Sends the high byte first. A wrong CRC is the complement, so it differs in every bit: 0x1234
    // goes out as 0xED, 0xCB.
    void crc(const Crc16& crc, bool wrong) {
        const std::uint16_t value = wrong ? static_cast<std::uint16_t>(~crc.value()) : crc.value();
        byte(static_cast<unsigned char>(value >> 8));
        byte(static_cast<unsigned char>(value & 0xFFu));
    }
    int written() const { return written_; }

private:
    Encoding encoding_;
    CellWriter cells_;
    int written_ = 0;
};

}  // namespace

bool encodeTrack(Encoding encoding, const std::vector<TrackSector>& sectors, int capacity,
                 std::vector<unsigned char>& out) {
    std::vector<int> lengths;
    for (const TrackSector& s : sectors) lengths.push_back(static_cast<int>(s.data.size()));
    // Decided before anything is written, so a track that does not fit leaves out as it was.
    const int gap3 = gapAfterData(encoding, lengths, capacity);
    if (gap3 < 0) return false;
    const TrackFormat& f = formatOf(encoding);
    TrackWriter track(encoding, out);
    Crc16 crc;
    track.repeat(f.gapByte, f.gap4a);
    track.mark(kIndexMark, crc);
    track.repeat(f.gapByte, f.gap1);
    for (const TrackSector& s : sectors) {
        const unsigned char id[kIdBytes] = {s.c, s.h, s.r, s.n};
        track.mark(kIdMark, crc);
        track.field(id, sizeof id, crc);
        track.crc(crc, s.badIdCrc);
        track.repeat(f.gapByte, f.gap2);
        // Starts the CRC over, so that the data CRC takes in nothing of the ID field.
        track.mark(s.deleted ? kDeletedDataMark : kDataMark, crc);
        track.field(s.data.data(), s.data.size(), crc);
        track.crc(crc, s.badDataCrc);
        track.repeat(f.gapByte, gap3);
    }
    // With 6,200 of 6,250 bytes written this adds 50; a count of 0 adds none.
    track.repeat(f.gapByte, capacity - track.written());
    return true;
}

void encodeBlankTrack(int mfmCapacity, std::vector<unsigned char>& out) {
    TrackWriter track(Encoding::Mfm, out);
    track.repeat(kMfmFormat.gapByte, mfmCapacity);
}

}  // namespace d88
