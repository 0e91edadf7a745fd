// Changes to a disk's file system: files put in, files and empty
// directories taken out. A change starts only on a file system whose listing
// is whole and whose chains are sound, and is made through the disk's
// devices as a whole or not at all: on any refusal the result says why, and
// the caller keeps the image it had, since the devices may hold part of it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "FileSystem.h"

namespace d88fs {

// A name in the format's bytes, split at its last dot: the bytes before it,
// those after it, and whether there was one.
struct NameBytes {
    Bytes name;
    Bytes extension;
    bool dotted = false;
};

struct NewFile {
    std::vector<NameBytes> directory;  // FAT12: from the root down; those missing are made
    NameBytes name;
    FileType type = FileType::Data;    // N88-BASIC, Hu-BASIC: Basic, Ascii or Binary
    unsigned loadAddress = 0, execAddress = 0;
    Date date;                          // in local time; present when known
    // The file's bytes, asked for at the file's turn and let go after it,
    // so that no more than one file is held beside the image; false when
    // they cannot be had.
    std::function<bool(Bytes& data)> read;
};

enum class ChangeStatus {
    Done,
    NoFileSystem,    // no format's structures check out on the disk
    NotWritable,     // the format is read only
    Damaged,         // the listing is not whole, or a chain breaks: damagedEntry says which
    NameDoesNotFit,  // the name (or one of its directories) is empty, too long or holds a byte the format refuses
    NameTwice,       // two files of the change take one name
    Exists,          // the name is taken, and replacing was not asked
    NotAFile,        // the name, or a directory on its way, is taken by the other kind
    TooLarge,        // the format cannot record the file's size
    Unreadable,      // the file's bytes could not be had
    NoRoom,          // needed clusters, free of them are free
    DirectoryFull,
    NotEmpty,        // a directory to delete holds an entry not deleted with it
    ReadOnly,        // a file to delete is read-only, and force was not given
    WriteRefused,    // the device refused sector: write says why
};

struct ChangeResult {
    ChangeStatus status = ChangeStatus::Done;
    Listing listing;           // the file system as the change found it
    std::size_t file = 0;      // the new file, or the index in the list of entries, the change stopped at
    int damagedEntry = -1;     // Damaged: the entry whose chain breaks; -1 when the listing stopped short
    int needed = 0, free = 0;  // NoRoom: clusters
    WriteStatus write = WriteStatus::Written;
    d88::SectorAddress sector{};
};

// Puts files into the disk's file system, in order; a name already taken by
// a file is replaced when replace is set, its clusters freed first.
ChangeResult putFiles(DiskDevices& disk, const std::vector<NewFile>& files, bool replace);

// Deletes listFiles(disk).entries[i] for every i of entries: a directory
// only when everything it holds goes with it, a read-only file only with
// force. An entry whose chain breaks may be deleted: only the clusters the
// chain validly holds are freed.
ChangeResult removeFiles(DiskDevices& disk, const std::vector<std::size_t>& entries, bool force);

}  // namespace d88fs
