// Builds disks that carry a file system, for the tests of fs/: N88-BASIC and
// Hu-BASIC disks laid out as their BASIC manuals describe them, and FAT12
// disks as Microsoft's FAT overview does. Each builder keeps the record of
// what it put where (clusters, expected bytes, where each directory entry
// lies), so expected values never come from the code under test, and lets a
// test bend its FAT or its entries before the disk is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageBuilder.h"

namespace d88test {

// Uniform tracks addressed by logical sector: cylinder, then head, then
// sector number from 1; the D88 track index is cylinder * heads + head.
struct FsGeometry {
    int cylinders, heads, sectors, sectorSize;
    int firstTrackSizeCode = -1;  // track 0 head 0 of another size code (N88-BASIC 2HD: 0), -1 for none
};

class LogicalDisk {
public:
    LogicalDisk(const FsGeometry& geometry, unsigned char fill);
    // Wraps raw sectors in logical order (as mformat writes them).
    static LogicalDisk fromRaw(const FsGeometry& geometry, const Bytes& raw);

    int count() const { return static_cast<int>(sectors_.size()); }
    Bytes& sector(int logical) { return sectors_.at(static_cast<std::size_t>(logical)); }
    const Bytes& sector(int logical) const { return sectors_.at(static_cast<std::size_t>(logical)); }
    // Writes bytes from logical sector first on, sector after sector.
    void write(int first, const Bytes& bytes);
    const FsGeometry& geometry() const { return geometry_; }
    // Track index and sector number of a logical sector.
    int trackOf(int logical) const;
    int recordOf(int logical) const;

    DiskSpec toDisk(const std::string& name) const;

private:
    FsGeometry geometry_;
    std::vector<Bytes> sectors_;
};

// Where a directory entry lies: its logical sector and byte offset.
struct EntryPlace {
    int logical;
    std::size_t offset;
};

// What a builder put on the disk for one file.
struct PlacedFile {
    Bytes name, extension;       // the fields as written
    std::vector<int> clusters;   // its chain, in order
    Bytes expected;              // the bytes the file should read as
    EntryPlace entry;
    int parent = -1;             // FAT12: index in files() of its directory, -1 for the root
    bool directory = false;
};

// Little-endian fields written into bytes.
void putLe16(Bytes& out, std::size_t at, unsigned value);
void putLe32(Bytes& out, std::size_t at, std::uint32_t value);

// A name field of the given width: the bytes, then spaces.
Bytes field(const std::string& text, std::size_t width);
Bytes field(const Bytes& bytes, std::size_t width);

enum class N88Form { TwoD, TwoDD, TwoHD };

class N88Disk {
public:
    explicit N88Disk(N88Form form = N88Form::TwoD);

    // Adds a file of whole sectors: content, then pad bytes to the end of its
    // last sector. Its clusters are the next free ones, or those given.
    int add(const Bytes& name, const Bytes& extension, unsigned char attributes, const Bytes& content,
            std::vector<int> clusters = {}, unsigned char pad = 0x00);

    // Sets a FAT entry in all three copies.
    void setFat(int cluster, unsigned char value);
    unsigned char fat(int cluster) const;
    Bytes& entryBytes(int file);  // the sector holding the file's entry

    int clusterCount() const { return clusterCount_; }
    int sectorsPerCluster() const { return sectorsPerCluster_; }
    int systemTrack() const { return systemTrack_; }
    std::vector<int> systemClusters() const;
    // The logical sector of sector number r of the system track.
    int systemSector(int r) const { return systemTrack_ * disk.geometry().sectors + r - 1; }
    int clusterSector(int cluster) const { return cluster * sectorsPerCluster_; }
    const std::vector<PlacedFile>& files() const { return files_; }

    DiskSpec build(const std::string& name = "N88") const;

    LogicalDisk disk;

private:
    int nextFree(int after) const;

    int sectorsPerCluster_, clusterCount_, systemTrack_;
    int directoryFirst_, directoryLast_, fatFirst_, fatLast_;
    std::vector<PlacedFile> files_;
    int entries_ = 0;
};

// Hu-BASIC's three geometries: 2D 40 x 2 x 16, 2DD 80 x 2 x 16, 2HD 77 x 2 x
// 26, all of 256-byte sectors and clusters of 16 logical sectors.
enum class HuForm { TwoD, TwoDD, TwoHD };

class HuDisk {
public:
    explicit HuDisk(HuForm form = HuForm::TwoD);

    // Adds a file. For an ASCII file (mode bit 2) the size field is 0 and the
    // expected bytes end before the first 0x1A of its clusters; otherwise the
    // size field is content.size() (or sizeField when given) and the expected
    // bytes are the content.
    int add(const Bytes& name, const Bytes& extension, unsigned char mode, const Bytes& content,
            unsigned load = 0, unsigned exec = 0, std::vector<int> clusters = {}, int sizeField = -1);

    // A cluster's FAT bytes: the low byte (2D: the whole entry), and on 2DD
    // and 2HD the byte of its high bits, 128 bytes on in its FAT sector.
    void setFat(int cluster, unsigned char value);
    unsigned char fat(int cluster) const;
    void setHigh(int cluster, unsigned char value);
    Bytes& entryBytes(int file);
    const std::vector<PlacedFile>& files() const { return files_; }
    // The 2D disk's numbers, which every test of 2D names.
    static constexpr int kClusterCount = 80;
    static constexpr int kFatSector = 14;
    static constexpr int kDirectorySector = 16;
    static int clusterSector(int cluster) { return cluster * 16; }
    // This disk's.
    int clusterCount() const { return clusterCount_; }
    int fatSector() const { return fatSector_; }
    int fatSectors() const { return fatSectors_; }
    int directorySector() const { return directorySector_; }
    int systemClusters() const { return systemClusters_; }

    DiskSpec build(const std::string& name = "HU") const;

    LogicalDisk disk;

private:
    // The FAT sector and offset of a cluster's low byte.
    Bytes& fatSectorOf(int cluster) { return disk.sector(fatSector_ + cluster / 128); }
    const Bytes& fatSectorOf(int cluster) const { return disk.sector(fatSector_ + cluster / 128); }

    HuForm form_;
    int clusterCount_, fatSector_, fatSectors_, directorySector_, systemClusters_;
    std::vector<PlacedFile> files_;
    int entries_ = 0;
};

enum class FatForm {
    Pc98TwoHD,   // 1,024-byte sectors, 8 per track, 77 cylinders, 2 heads, media 0xFE
    TwoDD9,      // 512 x 9, 80 cylinders, 2 heads (720 KB), media 0xF9
    TwoHD18,     // 512 x 18, 80 cylinders, 2 heads (1.44 MB), media 0xF0
    OneSided9,   // 512 x 9, 80 cylinders, 1 head (MSX-DOS 1DD, 360 KB), media 0xF8
};

FsGeometry fatGeometry(FatForm form);

class FatDisk {
public:
    explicit FatDisk(FatForm form);

    // Adds a file or a subdirectory to directory dir (-1 for the root, else
    // the index of a directory in files()). A file's clusters are the next
    // free ones; a subdirectory gets one cluster with "." and "..".
    int addFile(int dir, const Bytes& name, const Bytes& extension, const Bytes& content,
                unsigned char attributes = 0x20, std::uint16_t date = 0x5A21, std::uint16_t time = 0x6000);
    int addDirectory(int dir, const Bytes& name, const Bytes& extension = field("", 3));
    // A raw 32-byte entry in directory dir, as given.
    EntryPlace addRawEntry(int dir, const Bytes& entry);

    // The extended boot record DOS 4 and later write after the BPB: boot
    // signature 0x29, a volume serial, the label "NO NAME" and "FAT12", as
    // fsck.fat expects of a disk it is to find nothing wrong with.
    void addExtendedBootRecord();

    void setFat(int cluster, unsigned value);
    unsigned fat(int cluster) const;
    Bytes& sectorOf(const EntryPlace& place) { return disk.sector(place.logical); }

    int clusterCount() const { return clusterCount_; }
    int clusterSector(int cluster) const { return dataStart_ + (cluster - 2) * sectorsPerCluster_; }
    int sectorsPerCluster() const { return sectorsPerCluster_; }
    int rootSector() const { return rootStart_; }
    const std::vector<PlacedFile>& files() const { return files_; }

    // The sectors with both FATs written in, and those as a disk.
    LogicalDisk withFats() const;
    DiskSpec build(const std::string& name = "FAT") const { return withFats().toDisk(name); }

    LogicalDisk disk;  // every sector but the FATs', which build() writes from the entries set

private:
    EntryPlace slot(int dir);
    int allocate();

    int sectorsPerCluster_, fatSectors_, rootEntries_, rootStart_, dataStart_, clusterCount_;
    unsigned char media_;
    std::vector<unsigned> fat_;
    std::vector<PlacedFile> files_;
    int rootUsed_ = 0;
    std::vector<int> used_;  // entries used in each file's directory cluster chain, by file index
};

// A disk whose entries record sizes far past what it holds: a 1.44 MB FAT12
// disk whose subdirectory HOLLOW holds a small whole file (WHOLE.TXT, 300
// bytes), then one whose two clusters hold less than the size it records
// (HEAD.BIN: its expected bytes are those two clusters), then count entries
// (F0.BIN, F1.BIN, ...) that record size bytes and no cluster at all.
FatDisk hollowFatDisk(int count, std::uint32_t size);

}  // namespace d88test
