/*
 * Fills a report's hashes with one pass over the raw file and a separate walk of each disk's
 * sectors. addHashes lists the byte ranges to cover, each tied to its own hasher, and hashRanges
 * feeds them from the same chunks, so overlapping ranges cost no extra reading. contentDigest goes
 * through the reader instead, sector by sector. Files and cuts are hashed from bytes the report
 * already holds. A read error in either pass turns the whole report into a failed one.
 */
#include "ImageHashes.h"

#include <algorithm>
#include <tuple>

#include "ImageReport.h"
#include "TrackSectors.h"

namespace d88 {
namespace {

// The hashes do not depend on this size: a range may begin, end or have its zeroed byte anywhere
// in a chunk.
constexpr std::size_t kChunk = 64 * 1024;

// The part of the file one hash covers, and the hashers fed from it.
struct Range {
    std::int64_t start;
    // One past the last byte covered, counted from the start of the file like start.
    std::int64_t end;
    // Not owned: the hasher must stay at the same address until the pass is over.
    Hasher* hasher;
    std::int64_t zeroAt;  // a byte hashed as 0 instead (the write-protect byte), or -1
};

// Reads the file once, feeding each range the part of every chunk it covers.
std::error_code hashRanges(ByteSource& source, std::vector<Range>& ranges) {
    std::vector<unsigned char> chunk(kChunk);
    const std::int64_t size = source.size();
    for (std::int64_t at = 0; at < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - at));
        // A failed read leaves the hashers fed with only part of their ranges, so the caller must
        // drop their results.
        if (const std::error_code error = source.read(at, ByteSpan(chunk.data(), n))) return error;
        const std::int64_t end = at + static_cast<std::int64_t>(n);
        for (Range& range : ranges) {
            // The overlap of range and chunk, in file offsets. A range starting at 100000 meets
            // the second chunk, 65536 to 131072, with from at 100000, so its part begins 34464
            // bytes into the chunk.
            const std::int64_t from = std::max(range.start, at);
            const std::int64_t to = std::min(range.end, end);
            if (from >= to) continue;
            const ConstByteSpan part(chunk.data() + (from - at), static_cast<std::size_t>(to - from));
            // The zero takes the place of one byte, so the hashed length stays that of the range.
            // The pieces before and after it may be empty.
            if (range.zeroAt >= from && range.zeroAt < to) {
                const std::size_t zero = static_cast<std::size_t>(range.zeroAt - from);
                range.hasher->update(part.subspan(0, zero));
                range.hasher->update(static_cast<unsigned char>(0));
                range.hasher->update(part.subspan(zero + 1));
            } else {
                range.hasher->update(part);
            }
        }
        at = end;
    }
    return {};
}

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
// The fields fill the record without a gap: eight single bytes, then two of two bytes each. Moving
// or adding one changes the digest of any disk with a sector in it.
constexpr std::size_t kRecordSize = 12;

// Low byte first: 256 goes out as 0, 1. Bits above the low sixteen are dropped.
void putLe16(unsigned char* at, int value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

}  // namespace

// Hashes a record and the data bytes of each sector, tracks in index order. The sector count and
// data offset of a header stay out of the record, so where the data lies in the file does not
// matter. The digest is written only when everything could be read.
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
            sha.update(ConstByteSpan(record, sizeof record));
            // Sized to this sector, so that no tail of a longer one before it is hashed along.
            data.resize(static_cast<std::size_t>(s.available));
            if (!reader.readData(s, data)) return reader.error();
            sha.update(data);
        }
    }
    digest = sha.finish();
    return {};
}

// The reader and the source must both give the image the report was made from, as the offsets and
// disk indices come from the report. The hashes are set only on full success.
void addHashes(ImageReport& image, DiskImageReader& reader, ByteSource& source, bool withWriteProtectCleared) {
    if (image.status != ImageStatus::Ok) return;
    const std::int64_t size = source.size();
    Hasher file;
    // Both vectors get their full size here and must not grow later, since the ranges keep
    // pointers to their elements.
    std::vector<Hasher> disks(image.disks.size());
    std::vector<Hasher> cleared(image.disks.size());
    std::vector<Range> ranges{{0, size, &file, -1}};
    // A disk that spans the whole file, as most one-disk images do, has the
    // file's hashes: its bytes are hashed once.
    std::vector<bool> wholeFile(image.disks.size());
    for (std::size_t i = 0; i < image.disks.size(); ++i) {
        const DiskReport& disk = image.disks[i];
        // The size field can claim more than the file holds: 1000 at offset 0 in a file of 800
        // bytes gives an end of 800, and the disk then counts as the whole file.
        const std::int64_t end = std::min<std::int64_t>(disk.offset + disk.sizeField, size);
        wholeFile[i] = disk.offset == 0 && end == size;
        if (!wholeFile[i]) ranges.push_back({disk.offset, end, &disks[i], -1});
        // Needed for a disk that is the whole file too, since the changed byte gives other hashes.
        if (withWriteProtectCleared && disk.writeProtect != 0) {
            ranges.push_back({disk.offset, end, &cleared[i], disk.offset + static_cast<std::int64_t>(kWriteProtectOffset)});
        }
    }
    std::error_code error = hashRanges(source, ranges);

    ImageHashes hashes;
    // Finished before the loop, which copies it for a disk that spans the file.
    if (!error) hashes.file = file.finish();
    for (std::size_t i = 0; i < image.disks.size() && !error; ++i) {
        DiskHashes disk;
        disk.bytes = wholeFile[i] ? hashes.file : disks[i].finish();
        // The same condition as when the ranges were made, so only a hasher that was given a range
        // is finished.
        if (withWriteProtectCleared && image.disks[i].writeProtect != 0) disk.writeProtectCleared = cleared[i].finish();
        error = contentDigest(reader, static_cast<int>(i), disk.content);
        if (image.disks[i].fileSystem) {
            for (const FileReport& f : image.disks[i].fileSystem->files) disk.files.push_back(hashBytes(f.data.bytes));
        }
        hashes.disks.push_back(std::move(disk));
    }
    if (error) {
        image.status = ImageStatus::CannotRead;
        image.error = error;
        image.disks.clear();
        image.cuts.clear();
        return;
    }
    // A cut not written still gets an empty entry, so that the indices match those of the report's
    // cuts.
    for (const CutResult& cut : image.cuts) {
        if (cut.status == CutStatus::NotWritten) {
            hashes.cuts.emplace_back();
        } else {
            hashes.cuts.emplace_back(hashBytes(cut.bytes));
        }
    }
    image.hashes = std::move(hashes);
}

}  // namespace d88
