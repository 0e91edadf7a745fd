/*
 * Hashes an image file in one pass over its bytes, then completes the report's hashes disk by
 * disk. addHashes lists the ranges to hash, one for the file and up to two for each disk, each
 * with its own Hasher, and hashRanges feeds them from shared chunks. Content digests and file
 * system files are then read through the reader, while cuts are hashed from bytes the report
 * holds. A read error at any step drops the partial results.
 */
#include "ReportHashes.h"

#include <algorithm>

#include "ImageReport.h"
#include "ContentDigest.h"
#include "FileCuts.h"
#include "Hashes.h"

namespace d88 {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The part of the file one hash covers, and the hashers fed from it.
struct Range {
    std::int64_t start;
    std::int64_t end;
    Hasher* hasher;
    std::int64_t zeroAt;  // a byte hashed as 0 instead (the write-protect byte), or -1
};

// Reads the file once, feeding each range the part of every chunk it covers.
std::error_code hashRanges(ByteSource& source, std::vector<Range>& ranges) {
    std::vector<unsigned char> chunk(kChunk);
    const std::int64_t size = source.size();
    for (std::int64_t at = 0; at < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - at));
        if (const std::error_code error = source.read(at, ByteSpan(chunk.data(), n))) return error;
        const std::int64_t end = at + static_cast<std::int64_t>(n);
        for (Range& range : ranges) {
            // Clips the range to this chunk: a disk at 70,000 starts 4,464 bytes into the chunk at
            // 65,536. A range that lies outside the chunk, or is empty, gives from >= to.
            const std::int64_t from = std::max(range.start, at);
            const std::int64_t to = std::min(range.end, end);
            if (from >= to) continue;
            const ConstByteSpan part(chunk.data() + (from - at), static_cast<std::size_t>(to - from));
            // Holds in at most one chunk for a range, and never for -1, as from is not negative.
            // For a disk at offset 0 the hasher gets bytes 0 to 25, a zero, then the bytes from 27
            // on; the chunk stays unchanged for the other ranges.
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

}  // namespace

void addHashes(ImageReport& image, DiskImageReader& reader, ByteSource& source, bool withWriteProtectCleared) {
    if (image.status != ImageStatus::Ok) return;
    const std::int64_t size = source.size();
    Hasher file;
    // Both vectors get their full size here because the ranges keep pointers to their elements,
    // which growing a vector would invalidate.
    std::vector<Hasher> disks(image.disks.size());
    std::vector<Hasher> cleared(image.disks.size());
    std::vector<Range> ranges{{0, size, &file, -1}};
    // A disk that spans the whole file, as most one-disk images do, has the
    // file's hashes: its bytes are hashed once.
    std::vector<bool> wholeFile(image.disks.size());
    for (std::size_t i = 0; i < image.disks.size(); ++i) {
        const DiskReport& disk = image.disks[i];
        // A size field that runs past the end of the file is cut to the bytes there are.
        const std::int64_t end = std::min<std::int64_t>(disk.offset + disk.sizeField, size);
        wholeFile[i] = disk.offset == 0 && end == size;
        if (!wholeFile[i]) ranges.push_back({disk.offset, end, &disks[i], -1});
        // Needed even for a disk that spans the file, whose own hashes do not have the byte
        // cleared.
        if (withWriteProtectCleared && disk.writeProtect != 0) {
            ranges.push_back({disk.offset, end, &cleared[i], disk.offset + static_cast<std::int64_t>(kWriteProtectOffset)});
        }
    }
    std::error_code error = hashRanges(source, ranges);

    ImageHashes hashes;
    if (!error) hashes.file = file.finish();
    for (std::size_t i = 0; i < image.disks.size() && !error; ++i) {
        DiskHashes disk;
        disk.bytes = wholeFile[i] ? hashes.file : disks[i].finish();
        if (withWriteProtectCleared && image.disks[i].writeProtect != 0) disk.writeProtectCleared = cleared[i].finish();
        error = contentDigest(reader, static_cast<int>(i), disk.content);
        if (image.disks[i].fileSystem) {
            const FileSystemCuts& fileSystem = *image.disks[i].fileSystem;
            for (const FileCut& f : fileSystem.files) {
                if (error) break;
                if (!f.whole()) {
                    // An empty entry keeps disk.files in step with fileSystem.files.
                    disk.files.emplace_back();
                    continue;
                }
                const d88fs::Bytes bytes = readFileBytes(reader, fileSystem, f);
                // Picked up after each file, so that a hash made from a failed read is dropped
                // with the others below.
                error = reader.error();
                disk.files.emplace_back(hashBytes(bytes));
            }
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
    for (const CutResult& cut : image.cuts) {
        // A cut that was not written still takes a place, so that hashes.cuts and image.cuts share
        // their indexes.
        if (cut.status == CutStatus::NotWritten) {
            hashes.cuts.emplace_back();
        } else {
            hashes.cuts.emplace_back(hashBytes(cut.bytes));
        }
    }
    image.hashes = std::move(hashes);
}

}  // namespace d88
