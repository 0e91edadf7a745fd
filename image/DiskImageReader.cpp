#include "DiskImageReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace d88 {

bool DiskImageReader::open(const char* path) {
    // Whatever was open is closed; the selected disk's state goes with it so
    // that nothing of an earlier image can be read through a later one.
    file_.close();
    diskCount_ = 0;
    if (path == nullptr) {
        mediaType_ = -1;
        return true;
    }
    clearSelection();
    if (!file_.open(path)) return false;

    unsigned char header[kImageHeaderSize];
    std::int64_t position = 0;
    while (diskCount_ < kMaxDisks) {
        file_.seek(position);
        if (!file_.read(header, sizeof header)) break;
        diskStarts_[diskCount_++] = static_cast<int>(position);
        position += le32(header + kDiskSizeOffset);
        // A disk that ends past INT_MAX cannot locate a next disk.
        if (position > INT_MAX) break;
    }
    return true;
}

void DiskImageReader::clearSelection() {
    diskStart_ = -1;
    mediaType_ = -1;
    diskSize_ = 0;
    std::memset(diskName_, 0, sizeof diskName_);
}

bool DiskImageReader::selectDisk(int index) {
    if (!file_.isOpen()) return false;
    clearSelection();
    if (index < 0 || index >= diskCount_) return false;

    unsigned char header[kImageHeaderSize];
    diskStart_ = diskStarts_[index];
    file_.seek(diskStart_);
    if (!file_.read(header, sizeof header)) return false;

    for (std::size_t t = 0; t < kTrackCount; ++t) {
        trackTable_[t] = le32(header + kTrackTableOffset + kTrackEntrySize * t);
    }
    mediaType_ = header[kMediaTypeOffset];
    diskSize_ = le32(header + kDiskSizeOffset);
    for (std::size_t i = 0; i < kNameLength && header[kNameOffset + i] != 0; ++i) {
        diskName_[i] = static_cast<char>(header[kNameOffset + i]);
    }
    return true;
}

std::uint32_t DiskImageReader::trackEntry(int track) const {
    return track >= 0 && track < static_cast<int>(kTrackCount) ? trackTable_[track] : 0;
}

bool DiskImageReader::hasTrack(int track) const {
    // A size past INT_MAX lets no track pass, and an entry within the size is
    // then within int range too.
    const std::uint32_t entry = trackEntry(track);
    return file_.isOpen() && entry != 0 && diskSize_ <= static_cast<std::uint32_t>(INT_MAX) &&
           entry <= diskSize_;
}

bool DiskImageReader::seekTrack(int track) {
    if (!hasTrack(track)) return false;
    file_.seek(static_cast<std::int64_t>(diskStart_) + trackTable_[track]);
    return true;
}

int DiskImageReader::readSector(int track, int c, int h, int r, int n, unsigned char* dest,
                                int limit) {
    if (!seekTrack(track)) return 0;
    unsigned char header[kSectorHeaderSize];
    // The walk ends at the header that counts itself last, at a count of 0, or
    // at the end of the file; each pass consumes a header, so it is bounded.
    for (std::int64_t i = 0;; ++i) {
        if (!file_.read(header, sizeof header)) return 0;
        const int count = le16(header + kSectorCountOffset);
        if (count == 0) return 0;
        const int dataSize = le16(header + kDataSizeOffset);
        if (header[kCylinderOffset] == c && header[kHeadOffset] == h &&
            header[kRecordOffset] == r && header[kSizeCodeOffset] == n) {
            const int size = std::min(dataSize, std::max(limit, 0));
            return file_.read(dest, static_cast<std::size_t>(size)) ? size : 0;
        }
        file_.skip(dataSize);
        if (i == count - 1) return 0;
    }
}

int DiskImageReader::readRun(int track, int c, int h, int r, int n, unsigned char* dest,
                             int length) {
    const int chunk = nominalLength(n);
    int done = 0;
    while (done < length) {
        const int want = std::min(chunk, length - done);
        if (readSector(track, c, h, r, n, dest + done, want) < want) return done;
        done += want;
        nextSector(track, c, h, r);
    }
    return done;
}

void DiskImageReader::nextSector(int& track, int& c, int& h, int& r) const {
    // readRun steps only from sectors it found (track <= 163, IDs <= 255); the
    // guards keep any other caller's address from overflowing.
    if (r != lastSector_) {
        if (r < INT_MAX) ++r;
        return;
    }
    if (track < INT_MAX) ++track;
    if (h == 0) {
        h = 1;
    } else {
        h = 0;
        if (c < INT_MAX) ++c;
    }
    r = firstSector_;
}

int DiskImageReader::listSectorIds(int track, unsigned char* dest, int length) {
    if (!seekTrack(track)) return 0;
    unsigned char header[kSectorHeaderSize];
    int written = 0;
    for (std::int64_t i = 0; length - written >= 4; ++i) {
        if (!file_.read(header, sizeof header)) break;
        const int count = le16(header + kSectorCountOffset);
        if (count == 0) break;  // such a header is never a sector
        dest[written++] = header[kCylinderOffset];
        dest[written++] = header[kHeadOffset];
        dest[written++] = header[kRecordOffset];
        dest[written++] = header[kSizeCodeOffset];
        file_.skip(le16(header + kDataSizeOffset));
        if (i == count - 1) break;
    }
    return written;
}

}  // namespace d88
