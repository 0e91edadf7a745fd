// A file-system format as one row: its names, how it is detected and listed,
// what it can do and the rules its names follow. Each format defines its row
// in its own file; Formats.cpp holds the table of them in detection order.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"
#include "SectorDevice.h"

namespace d88fs {

namespace detail {
struct Volume;
}

// How the bytes of a name field become an output name (OutputName.h).
struct NameRules {
    bool firstByte05IsE5;  // a first byte 0x05 stands for 0xE5, which marks deleted entries
    bool shiftJisPairs;    // a Shift_JIS pair becomes its CP932 character
};

// What the layer can do with the format.
struct Abilities {
    bool read, write, format;
};

struct Format {
    const char* code;  // as the reports print it: "fat12"
    const char* name;  // as people write it: "FAT12"
    // Fills volume when the format's structures check out on the disk.
    bool (*detect)(DiskDevices& disk, detail::Volume& volume);
    // Lists the volume detect filled, through a device of its geometry.
    Listing (*list)(SectorDevice& device, const detail::Volume& volume);
    // Writes the volume's links into fat, one copy of the FAT's sectors as
    // read from the disk: the reverse of the format's decoding.
    void (*encodeLinks)(const detail::Volume& volume, Bytes& fat);
    Abilities abilities;
    NameRules names;
    int textEnd;  // the byte that ends an ASCII file whose size is not recorded, -1 for none
};

// The formats in the order detection tries them.
const std::vector<const Format*>& formats();

// The format of a code, nullptr when none has it.
const Format* findFormat(const std::string& code);

}  // namespace d88fs
