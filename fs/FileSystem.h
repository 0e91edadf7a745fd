// The file systems of one disk: detects one of the formats of the table
// (Format.h: FAT12, N88-BASIC's disk BASIC, Hu-BASIC) on the selected disk
// of a reader or on any disk's sector devices, lists it, and reads a file.
//
// Every answer is a value with its status, as a cut is: a listing says what
// it could not read, a file says whether it is whole or short and, when
// short, where and why it stopped. Over the reader, sectors are found by
// their ID fields, so their order in the image does not matter. All work
// is bounded by the disk's size: a cluster belongs to at most one chain, so
// no chain is walked twice and none loops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SectorDevice.h"

namespace d88fs {

// A file-system format's row (Format.h); a listing or a detection points at
// it, nullptr when no file system was found.
struct Format;

// The format's code: "fat12", "n88_basic", "hu_basic", or "none" for nullptr.
const char* formatCode(const Format* format);

// The file system's own areas, for a map.
enum class AreaKind { Boot, Fat, Directory, Id, Reserved };
const char* areaName(AreaKind kind);  // "boot", "fat", "directory", "id", "reserved"

struct SystemArea {
    AreaKind kind;
    std::vector<SectorRef> sectors;
};

enum class FileType {
    Data,       // FAT12: a file; what it holds is not recorded
    Directory,  // FAT12 subdirectory
    Basic,      // BASIC program in intermediate code
    Binary,     // machine code, with load (and, Hu-BASIC, execution) address
    Ascii,      // text
};
const char* fileTypeName(FileType type);  // "data", "directory", "basic", "binary", "ascii"

// How a chain of clusters ended.
enum class ChainEnd {
    EndCode,      // the format's end code: the chain is complete
    Loop,         // it came back to one of its own clusters
    CrossLinked,  // it ran into a cluster another file or a directory holds
    OutOfRange,   // it pointed past the clusters of the disk (or at none)
    Free,         // it ran into a cluster marked free
    Reserved,     // it ran into a reserved, system or bad cluster
    NoCluster,    // an empty file: no cluster at all (FAT12 size 0)
};
const char* chainEndName(ChainEnd end);

struct Date {
    bool present = false;  // false when the format records none or the fields are not a date
    bool hasSecond = true;  // false when the format records hours and minutes only (Hu-BASIC)
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The date as YYYY-MM-DD, then between, then hh:mm:ss, or hh:mm when it
// records no seconds.
std::string dateText(const Date& date, char between);

struct Entry {
    Bytes name;       // the name field as stored: FAT12 8, N88-BASIC 6, Hu-BASIC 13 bytes
    Bytes extension;  // the extension field as stored: 3 bytes
    int parent = -1;  // index in Listing::entries of its directory, -1 for the root
    FileType type = FileType::Data;
    unsigned attributes = 0;  // the attribute (N88-BASIC, FAT12) or mode (Hu-BASIC) byte as stored
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    std::int64_t size = -1;  // the size the directory records, -1 when the format records none
    bool hasAddresses = false;
    unsigned loadAddress = 0, execAddress = 0;  // Hu-BASIC
    Date date;
    int startCluster = 0;
    std::vector<int> clusters;  // the chain, as far as it is this entry's
    ChainEnd chainEnd = ChainEnd::EndCode;
    int lastClusterSectors = 0;       // N88-BASIC, Hu-BASIC: sectors the end code says are used
    std::vector<SectorRef> sectors;   // the sectors it occupies, in file order
    // The rest of its last cluster, which the end code says it does not use:
    // held by the entry all the same, so neither free nor unowned.
    std::vector<SectorRef> slackSectors;
    // Where its directory entry lies, for a change that rewrites it: the
    // logical sector and the byte offset in it (-1 when not recorded).
    int entrySector = -1;
    std::size_t entryOffset = 0;
};

enum class ListStatus {
    Whole,                 // every directory sector was read
    SectorUnreadable,      // a directory sector could not be read: stop and stopReason say which and why
    DirectoryChainBroken,  // a FAT subdirectory's chain ended without its end code: brokenDirectory says which
};
const char* listStatusName(ListStatus status);

struct Listing {
    const Format* format = nullptr;
    Geometry geometry;
    ListStatus status = ListStatus::Whole;
    int clusterCount = 0;       // clusters files can use
    int clusterSize = 0;        // bytes
    int clustersFree = 0;
    int clustersUsed = 0;       // not free: used by files, directories, or marked otherwise
    std::vector<SystemArea> areas;
    std::vector<Entry> entries;  // files and directories, each directory followed by what it holds
    std::vector<SectorRef> freeSectors;     // sectors of free clusters
    std::vector<SectorRef> unownedSectors;  // sectors of clusters neither free nor any entry's
    // The first directory sector that could not be read, why, and its header
    // when one was found (for SectorShort and DataCutOff), as a run says it.
    d88::SectorAddress stop{};
    d88::StopReason stopReason = d88::StopReason::None;
    d88::SectorEntry stopped{};
    int brokenDirectory = -1;  // index in entries of the first directory whose chain broke
};

// What the file system detection found: the format and its geometry,
// nullptr when no format's structures check out on the disk.
struct Detection {
    const Format* format = nullptr;
    Geometry geometry;
};

// On the reader's selected disk, or on the devices of any disk.
Detection detect(d88::DiskImageReader& reader);
Detection detect(DiskDevices& disk);

// Detects and lists the disk; format nullptr when nothing was found.
Listing listFiles(d88::DiskImageReader& reader);
Listing listFiles(DiskDevices& disk);

enum class FileStatus {
    Whole,         // every byte the format records
    Short,         // the bytes read before the reason stopped them
    SizePastDisk,  // the recorded size is larger than the disk: the bytes read, not filled
    NotAFile,      // a directory, or an index outside the listing
};
const char* fileStatusName(FileStatus status);

enum class FileStop {
    None,
    Chain,             // the chain ended without its end code (chainEnd says how)
    ChainShorterThanSize,  // the end code came before the recorded size was reached
    SectorUnreadable,  // a sector of the chain could not be read: stopSector and reason say which and why
};

struct FileData {
    FileStatus status = FileStatus::Whole;
    FileStop stop = FileStop::None;
    ChainEnd chainEnd = ChainEnd::EndCode;
    Bytes bytes;
    // For SectorUnreadable: the sector, why it could not be read, and its
    // header when one was found, as a run says it.
    SectorRef stopSector{};
    d88::StopReason reason = d88::StopReason::None;
    d88::SectorEntry stopped{};
};

// Reads the bytes of listing.entries[index] from the disk the listing came
// from: the reader's selected disk, or a device of the listing's geometry.
FileData readFile(d88::DiskImageReader& reader, const Listing& listing, std::size_t index);
FileData readFile(SectorDevice& device, const Listing& listing, std::size_t index);

}  // namespace d88fs
