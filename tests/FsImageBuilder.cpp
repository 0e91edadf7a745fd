/*
 * Builds floppy images in memory for tests: N88-BASIC, Hu-BASIC and FAT12 volumes laid out on a
 * LogicalDisk, which addresses sectors by one running number. A caller constructs a disk, adds
 * files, then has the sectors turned into a DiskSpec with cylinder, head and record ids. Adding a
 * file picks clusters, copies the content, links the chain and fills a directory entry; the index
 * it returns leads to a PlacedFile saying where the file went and what should be read back.
 * N88Disk and HuDisk edit their FAT directly in the sectors, while FatDisk keeps its FAT as plain
 * numbers until withFats packs them into a copy.
 */
#include "FsImageBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace d88test {

void putLe16(Bytes& out, std::size_t at, unsigned value) {
    // The higher byte goes first through the checked at(), so a position too near the end throws
    // before anything is written, and the unchecked write below is then within bounds.
    out.at(at + 1) = static_cast<unsigned char>(value >> 8);
    out[at] = static_cast<unsigned char>(value);
}

void putLe32(Bytes& out, std::size_t at, std::uint32_t value) {
    // Low half first: 0x12345678 is stored as 78 56 34 12.
    putLe16(out, at, value & 0xFFFF);
    putLe16(out, at + 2, value >> 16);
}

namespace {

// Finds the sector size code n for which 128 << n is the size: 128 gives 0, 256 gives 1, 512 gives
// 2, 1024 gives 3. A size between two steps is rounded up to the next code.
int sizeCodeOf(int size) {
    int n = 0;
    while ((128 << n) < size) ++n;
    return n;
}

// Splits content into sectors of size bytes, the last padded.
std::vector<Bytes> sectorsOf(const Bytes& content, int size, unsigned char pad) {
    std::vector<Bytes> out;
    const auto step = static_cast<std::size_t>(size);
    // The out.empty() test lets empty content through once, so it still yields one sector made of
    // padding; a file therefore has at least one sector and its chain at least one cluster.
    for (std::size_t at = 0; at < content.size() || out.empty(); at += step) {
        Bytes s(step, pad);
        // Bytes left for this sector. With 300 bytes and 256-byte sectors the second round copies
        // 44 and leaves 212 bytes of padding.
        const std::size_t n = std::min(step, content.size() - std::min(at, content.size()));
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(std::min(at, content.size())), n, s.begin());
        out.push_back(s);
        // With empty content the step would never bring the loop nearer its end condition in a
        // meaningful way, so it stops after the single padded sector.
        if (content.empty()) break;
    }
    return out;
}

}  // namespace

Bytes field(const std::string& text, std::size_t width) { return field(Bytes(text.begin(), text.end()), width); }

// Pads with spaces on the right up to the fixed width of a directory field. Text that is too long
// is refused, since cutting it would store a different name from the one the test asked for.
Bytes field(const Bytes& bytes, std::size_t width) {
    if (bytes.size() > width) throw std::invalid_argument("field longer than its width");
    Bytes out(bytes);
    out.resize(width, ' ');
    return out;
}

LogicalDisk::LogicalDisk(const FsGeometry& geometry, unsigned char fill) : geometry_(geometry) {
    const int count = geometry.cylinders * geometry.heads * geometry.sectors;
    sectors_.assign(static_cast<std::size_t>(count), Bytes(static_cast<std::size_t>(geometry.sectorSize), fill));
}

// Cuts a flat image into sectors in logical order. The length must match the geometry exactly,
// which keeps the copies below inside raw.
LogicalDisk LogicalDisk::fromRaw(const FsGeometry& geometry, const Bytes& raw) {
    LogicalDisk disk(geometry, 0);
    const auto size = static_cast<std::size_t>(geometry.sectorSize);
    if (raw.size() != static_cast<std::size_t>(disk.count()) * size) throw std::invalid_argument("raw image of another size");
    for (int i = 0; i < disk.count(); ++i) {
        const auto at = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * size);
        std::copy(raw.begin() + at, raw.begin() + at + static_cast<std::ptrdiff_t>(size), disk.sector(i).begin());
    }
    return disk;
}

// Spreads bytes over consecutive sectors from first on. A last partial sector is not padded: its
// tail keeps what was there, such as the fill byte.
void LogicalDisk::write(int first, const Bytes& bytes) {
    const auto size = static_cast<std::size_t>(geometry_.sectorSize);
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        Bytes& s = sector(first + static_cast<int>(at / size));
        const std::size_t n = std::min(size, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, s.begin());
    }
}

// Tracks count both heads, so with 16 sectors per track logical sector 35 is on track 2, record 4.
// Tracks start at 0 but records at 1.
int LogicalDisk::trackOf(int logical) const { return logical / geometry_.sectors; }
int LogicalDisk::recordOf(int logical) const { return logical % geometry_.sectors + 1; }

DiskSpec LogicalDisk::toDisk(const std::string& name) const {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    const int n = sizeCodeOf(geometry_.sectorSize);
    for (int i = 0; i < count(); ++i) {
        const int track = trackOf(i);
        SectorSpec s;
        // Heads alternate from track to track: with two heads, track 5 is cylinder 2, head 1.
        s.c = static_cast<unsigned char>(track / geometry_.heads);
        s.h = static_cast<unsigned char>(track % geometry_.heads);
        s.r = static_cast<unsigned char>(recordOf(i));
        s.n = static_cast<unsigned char>(n);
        s.data = sector(i);
        // Track 0 may be recorded with a sector size of its own. Logical sectors keep the common
        // size, and only the exported copy is resized: size code 0 cuts 256 bytes to 128, so the
        // second half of those sectors does not reach the image.
        if (track == 0 && geometry_.firstTrackSizeCode >= 0) {
            s.n = static_cast<unsigned char>(geometry_.firstTrackSizeCode);
            s.data.resize(static_cast<std::size_t>(128 << geometry_.firstTrackSizeCode));
        }
        disk.tracks[track].sectors.push_back(s);
    }
    return disk;
}

// N88-BASIC ------------------------------------------------------------------

N88Disk::N88Disk(N88Form form)
    : disk(form == N88Form::TwoD    ? FsGeometry{40, 2, 16, 256}
           : form == N88Form::TwoDD ? FsGeometry{80, 2, 16, 256}
                                    : FsGeometry{77, 2, 26, 256, 0},
           0xFF) {
    switch (form) {
        case N88Form::TwoD:
            sectorsPerCluster_ = 8, systemTrack_ = 37, directoryFirst_ = 1, directoryLast_ = 12, fatFirst_ = 14, fatLast_ = 16;
            break;
        case N88Form::TwoDD:
            sectorsPerCluster_ = 16, systemTrack_ = 80, directoryFirst_ = 1, directoryLast_ = 12, fatFirst_ = 14, fatLast_ = 16;
            break;
        case N88Form::TwoHD:
            sectorsPerCluster_ = 26, systemTrack_ = 70, directoryFirst_ = 1, directoryLast_ = 22, fatFirst_ = 24, fatLast_ = 26;
            break;
    }
    // All three forms stay below 256 clusters, so a cluster number fits the single FAT byte: 1280
    // / 8 = 160, 2560 / 16 = 160 and 4004 / 26 = 154.
    clusterCount_ = disk.count() / sectorsPerCluster_;
    disk.sector(systemSector(13)).assign(256, 0x00);  // the ID sector
    // The disk's 0xFF fill already reads as free in the FAT, so just the taken clusters need
    // marking. 0xFE differs from 0xFF, which is enough for nextFree to pass over them.
    for (int c : systemClusters()) setFat(c, 0xFE);
    // On 2HD track 0 of head 0 holds 128-byte sectors, which no file uses.
    if (form == N88Form::TwoHD) setFat(0, 0xFE);
}

std::vector<int> N88Disk::systemClusters() const {
    std::vector<int> out;
    // Turns the system track into cluster numbers. On 2D, 37 * 16 / 8 = 74 and a track holds two
    // clusters, so 74 and 75 are reserved; on the other forms a track is exactly one cluster.
    const int first = systemTrack_ * disk.geometry().sectors / sectorsPerCluster_;
    for (int c = first; c < first + disk.geometry().sectors / sectorsPerCluster_; ++c) out.push_back(c);
    return out;
}

// Writes the value to all copies of the FAT, one per sector from fatFirst_ to fatLast_. This keeps
// them identical, and fat() relies on that when it reads the first copy alone.
void N88Disk::setFat(int cluster, unsigned char value) {
    for (int r = fatFirst_; r <= fatLast_; ++r) disk.sector(systemSector(r))[static_cast<std::size_t>(cluster)] = value;
}

unsigned char N88Disk::fat(int cluster) const {
    return disk.sector(systemSector(fatFirst_))[static_cast<std::size_t>(cluster)];
}

// Searches strictly after the given cluster. While add() gathers its list nothing is marked in the
// FAT yet, so passing the last pick back in is what stops the same cluster from being chosen
// twice.
int N88Disk::nextFree(int after) const {
    for (int c = after + 1; c < clusterCount_; ++c) {
        if (fat(c) == 0xFF) return c;
    }
    throw std::runtime_error("N88 disk full");
}

int N88Disk::add(const Bytes& name, const Bytes& extension, unsigned char attributes, const Bytes& content,
                 std::vector<int> clusters, unsigned char pad) {
    const std::vector<Bytes> sectors = sectorsOf(content, 256, pad);
    const auto per = static_cast<std::size_t>(sectorsPerCluster_);
    // Rounds up to whole clusters; sectors is never empty, so need is at least 1 and the uses of
    // need - 1 and clusters.back() below are valid.
    const std::size_t need = (sectors.size() + per - 1) / per;
    if (clusters.empty()) {
        int c = -1;
        for (std::size_t i = 0; i < need; ++i) clusters.push_back(c = nextFree(c));
    }
    // A list given by the caller may be in any order, which allows fragmented files, but its
    // length must match. Whether its clusters are free is not checked here.
    if (clusters.size() != need) throw std::invalid_argument("cluster list does not fit the content");
    PlacedFile placed;
    placed.name = field(name, 6);
    placed.extension = field(extension, 3);
    placed.clusters = clusters;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        disk.sector(clusterSector(clusters[i / per]) + static_cast<int>(i % per)) = sectors[i];
        // The padding is part of the expected bytes: the directory entry written below has no
        // length field, and the FAT counts whole sectors, so the content's exact end is not
        // recorded.
        placed.expected.insert(placed.expected.end(), sectors[i].begin(), sectors[i].end());
    }
    for (std::size_t i = 0; i + 1 < clusters.size(); ++i) setFat(clusters[i], static_cast<unsigned char>(clusters[i + 1]));
    // The last cluster's FAT byte holds 0xC0 plus the sectors used in it. On 2D, 2400 bytes take
    // 10 sectors and 2 clusters, so the last uses 10 - 8 = 2 sectors and gets 0xC2.
    const std::size_t lastUsed = sectors.size() - (need - 1) * per;
    setFat(clusters.back(), static_cast<unsigned char>(0xC0 + lastUsed));

    const int perSector = 256 / 16;
    // Entries are 16 bytes, 16 to a sector: entry number 17, counted from 0, lands in the second
    // directory sector at offset 16.
    placed.entry = EntryPlace{systemSector(directoryFirst_ + entries_ / perSector),
                              static_cast<std::size_t>(entries_ % perSector) * 16};
    if (directoryFirst_ + entries_ / perSector > directoryLast_) throw std::runtime_error("N88 directory full");
    ++entries_;
    Bytes& s = disk.sector(placed.entry.logical);
    std::copy(placed.name.begin(), placed.name.end(), s.begin() + static_cast<std::ptrdiff_t>(placed.entry.offset));
    std::copy(placed.extension.begin(), placed.extension.end(), s.begin() + static_cast<std::ptrdiff_t>(placed.entry.offset + 6));
    s[placed.entry.offset + 9] = attributes;
    s[placed.entry.offset + 10] = static_cast<unsigned char>(clusters.front());
    files_.push_back(placed);
    return static_cast<int>(files_.size()) - 1;
}

// Returns the whole directory sector holding the entry, not just its 16 bytes; add the file's
// entry.offset to reach the entry itself.
Bytes& N88Disk::entryBytes(int file) { return disk.sector(files_.at(static_cast<std::size_t>(file)).entry.logical); }

DiskSpec N88Disk::build(const std::string& name) const { return disk.toDisk(name); }

// Hu-BASIC --------------------------------------------------------------------

namespace {
// A start cluster into the entry at that offset of a directory sector, in
// 7-bit steps: bits 14 and up in byte 0x1D, 7 to 13 in 0x1F, 0 to 6 in 0x1E.
void putHuStartCluster(Bytes& sector, std::size_t entry, unsigned cluster) {
    // Cluster 200 gives 0 here, 1 in byte 0x1F and 72 in byte 0x1E, since 200 = 1 * 128 + 72.
    sector.at(entry + 0x1D) = static_cast<unsigned char>(cluster >> 14);
    sector.at(entry + 0x1F) = static_cast<unsigned char>(cluster >> 7 & 0x7F);
    sector.at(entry + 0x1E) = static_cast<unsigned char>(cluster & 0x7F);
}
}  // namespace

HuDisk::HuDisk(HuForm form)
    : disk(form == HuForm::TwoD    ? FsGeometry{40, 2, 16, 256}
           : form == HuForm::TwoDD ? FsGeometry{80, 2, 16, 256}
                                   : FsGeometry{77, 2, 26, 256},
           0x00),
      form_(form) {
    switch (form) {
        case HuForm::TwoD:
            clusterCount_ = 80, fatSector_ = 14, fatSectors_ = 1, directorySector_ = 16, systemClusters_ = 2;
            break;
        case HuForm::TwoDD:
            clusterCount_ = 160, fatSector_ = 14, fatSectors_ = 2, directorySector_ = 16, systemClusters_ = 2;
            break;
        case HuForm::TwoHD:
            clusterCount_ = 250, fatSector_ = 28, fatSectors_ = 2, directorySector_ = 32, systemClusters_ = 3;
            break;
    }
    if (form == HuForm::TwoD) {
        Bytes& fat = disk.sector(kFatSector);
        std::fill(fat.begin(), fat.end(), 0x8F);  // past the last cluster: not to be used
        std::fill(fat.begin(), fat.begin() + kClusterCount, 0x00);
    } else {
        // Low bytes 0 to 127 of each sector, high bits from 128; the clusters
        // past the disk's marked used up to the 256 entries of two sectors.
        for (int c = clusterCount_; c < 256; ++c) setFat(c, 0x8F);
    }
    // Cluster 0 links to cluster 1. The 0x8F that follows is also the end mark of a completely
    // used cluster, and being nonzero it keeps add() from picking the system clusters.
    setFat(0, 0x01);
    for (int c = 1; c < systemClusters_; ++c) setFat(c, 0x8F);
}

// Sets the low byte only. On the forms with two FAT sectors, a link to cluster 128 or above also
// needs setHigh, or it would point 128 too low.
void HuDisk::setFat(int cluster, unsigned char value) {
    fatSectorOf(cluster)[static_cast<std::size_t>(cluster % 128)] = value;
}
unsigned char HuDisk::fat(int cluster) const { return fatSectorOf(cluster)[static_cast<std::size_t>(cluster % 128)]; }
void HuDisk::setHigh(int cluster, unsigned char value) {
    // On 2D the bytes from 128 on are not a high half but part of the 0x8F filling, so writing
    // there would have no meaning.
    if (form_ == HuForm::TwoD) throw std::logic_error("2D has no high bits");
    fatSectorOf(cluster)[static_cast<std::size_t>(128 + cluster % 128)] = value;
}

int HuDisk::add(const Bytes& name, const Bytes& extension, unsigned char mode, const Bytes& content, unsigned load,
                unsigned exec, std::vector<int> clusters, int sizeField) {
    const std::vector<Bytes> sectors = sectorsOf(content, 256, 0x00);
    const std::size_t need = (sectors.size() + 15) / 16;
    if (clusters.empty()) {
        for (int c = systemClusters_; c < clusterCount_ && clusters.size() < need; ++c) {
            // The low byte alone cannot prove a cluster free: a link to cluster 128 has low byte 0
            // and high byte 1. Without the second test such a cluster would be handed out again
            // while in use.
            if (fat(c) == 0x00 && (form_ == HuForm::TwoD || fatSectorOf(c)[static_cast<std::size_t>(128 + c % 128)] == 0)) {
                clusters.push_back(c);
            }
        }
    }
    // This also catches a full disk, as the search above then ends with fewer clusters than
    // needed.
    if (clusters.size() != need) throw std::invalid_argument("cluster list does not fit the content");
    PlacedFile placed;
    placed.name = field(name, 13);
    placed.extension = field(extension, 3);
    placed.clusters = clusters;
    Bytes stored;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        disk.sector(clusterSector(clusters[i / 16]) + static_cast<int>(i % 16)) = sectors[i];
        stored.insert(stored.end(), sectors[i].begin(), sectors[i].end());
    }
    for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
        const int next = clusters[i + 1];
        if (form_ == HuForm::TwoD) {
            setFat(clusters[i], static_cast<unsigned char>(next));
        } else {
            // The link is split after 7 bits, so the low byte stays below 0x80 and cannot be taken
            // for an end mark: 200 becomes low 72, high 1.
            setFat(clusters[i], static_cast<unsigned char>(next & 0x7F));
            setHigh(clusters[i], static_cast<unsigned char>(next >> 7));
        }
    }
    // The end mark stores the used sectors less one: 1 sector gives 0x80, a full cluster of 16
    // gives 0x8F.
    const std::size_t lastUsed = sectors.size() - (need - 1) * 16;
    setFat(clusters.back(), static_cast<unsigned char>(0x80 + lastUsed - 1));

    const bool ascii = (mode & 0x07) == 0x04;
    // Text ends at the first 0x1A and its size field is written as 0, so the expected bytes stop
    // before that mark. If the content has none, everything stored is expected, zero padding
    // included.
    if (ascii) {
        placed.expected.assign(stored.begin(), std::find(stored.begin(), stored.end(), 0x1A));
    } else {
        placed.expected = content;
    }
    // Entries are 32 bytes, 8 to a sector: entry number 9 goes to the second directory sector,
    // offset 32.
    placed.entry = EntryPlace{directorySector_ + entries_ / 8, static_cast<std::size_t>(entries_ % 8) * 32};
    if (entries_ >= 16 * 8) throw std::runtime_error("Hu-BASIC directory full");
    ++entries_;
    Bytes& s = disk.sector(placed.entry.logical);
    const std::size_t at = placed.entry.offset;
    s[at] = mode;
    std::copy(placed.name.begin(), placed.name.end(), s.begin() + static_cast<std::ptrdiff_t>(at + 1));
    std::copy(placed.extension.begin(), placed.extension.end(), s.begin() + static_cast<std::ptrdiff_t>(at + 0x0E));
    s[at + 0x11] = 0x20;  // no password
    // A sizeField of 0 or more replaces the real length, so a test can record a size that
    // disagrees with the content; a negative one means the real length. The field has 16 bits, so
    // 65536 would be stored as 0.
    putLe16(s, at + 0x12, ascii ? 0 : sizeField >= 0 ? static_cast<unsigned>(sizeField) : static_cast<unsigned>(content.size()));
    putLe16(s, at + 0x14, load);
    putLe16(s, at + 0x16, exec);
    const unsigned char date[5] = {0x86, 0x54, 0x21, 0x13, 0x45};  // 1986, May (a Wednesday), 21, 13:45
    std::copy(std::begin(date), std::end(date), s.begin() + static_cast<std::ptrdiff_t>(at + 0x18));
    putHuStartCluster(s, at, static_cast<unsigned>(clusters.front()));
    files_.push_back(placed);
    return static_cast<int>(files_.size()) - 1;
}

Bytes& HuDisk::entryBytes(int file) { return disk.sector(files_.at(static_cast<std::size_t>(file)).entry.logical); }

DiskSpec HuDisk::build(const std::string& name) const { return disk.toDisk(name); }

// FAT12 -----------------------------------------------------------------------

FsGeometry fatGeometry(FatForm form) {
    switch (form) {
        case FatForm::Pc98TwoHD: return FsGeometry{77, 2, 8, 1024};
        case FatForm::TwoDD9: return FsGeometry{80, 2, 9, 512};
        case FatForm::OneSided9: return FsGeometry{80, 1, 9, 512};
        // Leaves the switch so that the return below serves this form and also gives the function
        // a result on every path.
        case FatForm::TwoHD18: break;
    }
    return FsGeometry{80, 2, 18, 512};
}

FatDisk::FatDisk(FatForm form) : disk(fatGeometry(form), 0xF6) {
    const FsGeometry g = fatGeometry(form);
    switch (form) {
        case FatForm::Pc98TwoHD: sectorsPerCluster_ = 1, fatSectors_ = 2, rootEntries_ = 192, media_ = 0xFE; break;
        case FatForm::TwoDD9: sectorsPerCluster_ = 2, fatSectors_ = 3, rootEntries_ = 112, media_ = 0xF9; break;
        case FatForm::TwoHD18: sectorsPerCluster_ = 1, fatSectors_ = 9, rootEntries_ = 224, media_ = 0xF0; break;
        case FatForm::OneSided9: sectorsPerCluster_ = 2, fatSectors_ = 2, rootEntries_ = 112, media_ = 0xF8; break;
    }
    // One boot sector, two FATs, the root directory, then data. For TwoHD18 the root starts at 1 +
    // 2 * 9 = 19, takes 224 * 32 / 512 = 14 sectors, and data begins at 33, leaving 2847 clusters.
    rootStart_ = 1 + 2 * fatSectors_;
    dataStart_ = rootStart_ + rootEntries_ * 32 / g.sectorSize;
    clusterCount_ = (disk.count() - dataStart_) / sectorsPerCluster_;
    // Data clusters are numbered from 2, hence the two extra entries. Entry 0 carries the media
    // byte and entry 1 is reserved; zero in the others means free.
    fat_.assign(static_cast<std::size_t>(clusterCount_) + 2, 0);
    fat_[0] = 0xF00u | media_;
    fat_[1] = 0xFFF;
    Bytes& boot = disk.sector(0);
    std::fill(boot.begin(), boot.end(), 0);
    boot[0] = 0xEB, boot[1] = 0x3C, boot[2] = 0x90;
    const std::string oem = "D88TEST ";
    std::copy(oem.begin(), oem.end(), boot.begin() + 3);
    putLe16(boot, 0x0B, static_cast<unsigned>(g.sectorSize));
    boot[0x0D] = static_cast<unsigned char>(sectorsPerCluster_);
    putLe16(boot, 0x0E, 1);
    boot[0x10] = 2;
    putLe16(boot, 0x11, static_cast<unsigned>(rootEntries_));
    // The sector count of all four forms fits 16 bits, so it goes here and the 32-bit count at
    // 0x20 stays 0.
    putLe16(boot, 0x13, static_cast<unsigned>(disk.count()));
    boot[0x15] = media_;
    putLe16(boot, 0x16, static_cast<unsigned>(fatSectors_));
    putLe16(boot, 0x18, static_cast<unsigned>(g.sectors));
    putLe16(boot, 0x1A, static_cast<unsigned>(g.heads));
    putLe32(boot, 0x1C, 0);
    putLe32(boot, 0x20, 0);
    // The disk was filled with 0xF6, which would read as names. A first byte of 0 marks a root
    // slot as unused and ends the listing.
    for (int s = rootStart_; s < dataStart_; ++s) std::fill(disk.sector(s).begin(), disk.sector(s).end(), 0);
}

void FatDisk::addExtendedBootRecord() {
    Bytes& boot = disk.sector(0);
    boot[0x24] = 0x00;  // drive number
    boot[0x26] = 0x29;  // the three fields below are there
    putLe32(boot, 0x27, 0x12345678);
    const std::string label = "NO NAME    FAT12   ";
    // Label and type in one copy: 11 characters of volume label followed by 8 of file system type,
    // ending just before 0x3E.
    std::copy(label.begin(), label.end(), boot.begin() + 0x2B);
    boot[0x1FE] = 0x55, boot[0x1FF] = 0xAA;
}

// Changes the table in memory only, cut to 12 bits; the disk member's sectors do not show it, so
// an image needs withFats().
void FatDisk::setFat(int cluster, unsigned value) { fat_.at(static_cast<std::size_t>(cluster)) = value & 0xFFF; }
unsigned FatDisk::fat(int cluster) const { return fat_.at(static_cast<std::size_t>(cluster)); }

int FatDisk::allocate() {
    for (int c = 2; c < clusterCount_ + 2; ++c) {
        if (fat_[static_cast<std::size_t>(c)] == 0) {
            // Marking the cluster as end of chain at once both reserves it and leaves a valid
            // chain if nothing follows. Callers then just link the previous cluster to it.
            fat_[static_cast<std::size_t>(c)] = 0xFFF;
            return c;
        }
    }
    throw std::runtime_error("FAT disk full");
}

// Reserves the next 32-byte slot and tells where it is; a negative dir means the root, which has a
// fixed size. Other values must be indexes returned by addDirectory, since the slot is taken from
// that file's own clusters.
EntryPlace FatDisk::slot(int dir) {
    const int size = disk.geometry().sectorSize;
    if (dir < 0) {
        if (rootUsed_ >= rootEntries_) throw std::runtime_error("root directory full");
        const int at = rootUsed_++;
        return EntryPlace{rootStart_ + at * 32 / size, static_cast<std::size_t>(at * 32 % size)};
    }
    PlacedFile& d = files_.at(static_cast<std::size_t>(dir));
    int& used = used_.at(static_cast<std::size_t>(dir));
    const int perCluster = sectorsPerCluster_ * size / 32;
    // A full subdirectory grows by one cluster. With 512-byte clusters that happens at the 17th
    // entry, whose slot is then offset 0 of the second cluster. The new cluster is zeroed because
    // the 0xF6 fill would look like entries.
    if (used == static_cast<int>(d.clusters.size()) * perCluster) {
        const int c = allocate();
        setFat(d.clusters.back(), static_cast<unsigned>(c));
        d.clusters.push_back(c);
        for (int s = 0; s < sectorsPerCluster_; ++s) std::fill(disk.sector(clusterSector(c) + s).begin(), disk.sector(clusterSector(c) + s).end(), 0);
    }
    const int at = used++;
    const int cluster = d.clusters[static_cast<std::size_t>(at / perCluster)];
    const int within = at % perCluster * 32;
    return EntryPlace{clusterSector(cluster) + within / size, static_cast<std::size_t>(within % size)};
}

// Stores the entry as given and adds nothing to files_, so it gets no index. It must not exceed 32
// bytes, or it would run into the next slot.
EntryPlace FatDisk::addRawEntry(int dir, const Bytes& entry) {
    const EntryPlace place = slot(dir);
    std::copy(entry.begin(), entry.end(), sectorOf(place).begin() + static_cast<std::ptrdiff_t>(place.offset));
    return place;
}

namespace {
// Expects name and extension already padded to 8 and 3 bytes, as field() returns them; a longer
// one would overwrite the fields behind it.
Bytes fatEntry(const Bytes& name, const Bytes& extension, unsigned char attributes, int cluster, std::uint32_t size,
               std::uint16_t date, std::uint16_t time) {
    Bytes e(32, 0);
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(extension.begin(), extension.end(), e.begin() + 8);
    e[0x0B] = attributes;
    putLe16(e, 0x16, time);
    putLe16(e, 0x18, date);
    putLe16(e, 0x1A, static_cast<unsigned>(cluster));
    putLe32(e, 0x1C, size);
    return e;
}
}  // namespace

int FatDisk::addFile(int dir, const Bytes& name, const Bytes& extension, const Bytes& content, unsigned char attributes,
                     std::uint16_t date, std::uint16_t time) {
    PlacedFile placed;
    placed.name = field(name, 8);
    placed.extension = field(extension, 3);
    placed.parent = dir;
    placed.expected = content;
    const std::size_t clusterBytes = static_cast<std::size_t>(sectorsPerCluster_ * disk.geometry().sectorSize);
    // Empty content skips the loop, so the file owns no cluster and its entry has start cluster 0
    // and size 0. Otherwise 1300 bytes in 512-byte clusters are cut into 512, 512 and 276.
    for (std::size_t at = 0; at < content.size(); at += clusterBytes) {
        const int c = allocate();
        if (!placed.clusters.empty()) setFat(placed.clusters.back(), static_cast<unsigned>(c));
        placed.clusters.push_back(c);
        Bytes part(content.begin() + static_cast<std::ptrdiff_t>(at),
                   content.begin() + static_cast<std::ptrdiff_t>(std::min(content.size(), at + clusterBytes)));
        disk.write(clusterSector(c), part);
    }
    // The slot is taken after the data clusters, so if the directory has to grow, its new cluster
    // comes from what the file left free.
    placed.entry = addRawEntry(dir, fatEntry(placed.name, placed.extension, attributes,
                                             placed.clusters.empty() ? 0 : placed.clusters.front(),
                                             static_cast<std::uint32_t>(content.size()), date, time));
    files_.push_back(placed);
    // used_ runs parallel to files_, so plain files get a count too; without it the indexes of
    // later directories would no longer match.
    used_.push_back(0);
    return static_cast<int>(files_.size()) - 1;
}

int FatDisk::addDirectory(int dir, const Bytes& name, const Bytes& extension) {
    PlacedFile placed;
    placed.name = field(name, 8);
    placed.extension = field(extension, 3);
    placed.parent = dir;
    placed.directory = true;
    const int c = allocate();
    placed.clusters.push_back(c);
    for (int s = 0; s < sectorsPerCluster_; ++s) std::fill(disk.sector(clusterSector(c) + s).begin(), disk.sector(clusterSector(c) + s).end(), 0);
    placed.entry = addRawEntry(dir, fatEntry(placed.name, placed.extension, 0x10, c, 0, 0x5A21, 0x6000));
    // The directory must be registered before its dot entries are added, because slot() looks up
    // its clusters and its count by index.
    files_.push_back(placed);
    used_.push_back(0);
    const int index = static_cast<int>(files_.size()) - 1;
    // A parent that is the root is written as cluster 0, since the root lies outside the numbered
    // clusters.
    const int parentCluster = dir < 0 ? 0 : files_[static_cast<std::size_t>(dir)].clusters.front();
    addRawEntry(index, fatEntry(field(".", 8), field("", 3), 0x10, c, 0, 0x5A21, 0x6000));
    addRawEntry(index, fatEntry(field("..", 8), field("", 3), 0x10, parentCluster, 0, 0x5A21, 0x6000));
    return index;
}

// Packs the table into both FAT copies of a duplicate disk. The member disk stays as it was, so
// more files can be added and this called again.
LogicalDisk FatDisk::withFats() const {
    LogicalDisk out = disk;
    Bytes table(static_cast<std::size_t>(fatSectors_ * disk.geometry().sectorSize), 0);
    for (std::size_t c = 0; c < fat_.size(); ++c) {
        // Two 12-bit entries share three bytes: 0x123 at an even number and 0x456 at the next
        // become 23 61 45. The masks keep the neighbour's half of the shared middle byte.
        const std::size_t at = c * 3 / 2;
        if ((c & 1) != 0) {
            table[at] = static_cast<unsigned char>((table[at] & 0x0F) | ((fat_[c] & 0x0F) << 4));
            table[at + 1] = static_cast<unsigned char>(fat_[c] >> 4);
        } else {
            table[at] = static_cast<unsigned char>(fat_[c]);
            table[at + 1] = static_cast<unsigned char>((table[at + 1] & 0xF0) | (fat_[c] >> 8));
        }
    }
    out.write(1, table);
    out.write(1 + fatSectors_, table);
    return out;
}

// Makes a disk whose HOLLOW directory claims more or less than it stores: one intact file, one
// with 1024 stored bytes but a recorded size of size, and count entries with that size and no
// cluster at all.
FatDisk hollowFatDisk(int count, std::uint32_t size) {
    FatDisk disk(FatForm::TwoHD18);
    const int dir = disk.addDirectory(-1, field("HOLLOW", 8));
    Bytes whole(300), head(1024);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<unsigned char>('a' + i % 26);
    for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<unsigned char>(i * 7 + 1);
    disk.addFile(dir, field("WHOLE", 8), field("TXT", 3), whole);
    const int headFile = disk.addFile(dir, field("HEAD", 8), field("BIN", 3), head);
    const EntryPlace at = disk.files()[static_cast<std::size_t>(headFile)].entry;
    // Just the size in the directory entry changes; the two-cluster chain and the expected bytes
    // in files() still describe the 1024 bytes.
    putLe32(disk.sectorOf(at), at.offset + 0x1C, size);
    for (int i = 0; i < count; ++i) {
        // Raw entries bypass addFile, so these files do not appear in files(). Four slots are
        // already used, so the 13th of them makes the directory grow by a cluster.
        disk.addRawEntry(dir, fatEntry(field("F" + std::to_string(i), 8), field("BIN", 3), 0x20, 0, size, 0x5A21, 0x6000));
    }
    return disk;
}

}  // namespace d88test
