// The disks d88new makes: each format's geometry, media type and file
// system, and the disk made of them.
#pragma once

#include <string>
#include <vector>

#include "Formatting.h"
#include "ImageComposer.h"

namespace d88 {

enum class BlankKind {
    Fat12,
    N88Basic,
    HuBasic,
    Empty,        // every sector there, filled 0xE5
    Unformatted,  // the header alone
};

struct BlankFormat {
    const char* name;  // as --format takes it
    BlankKind kind;
    UniformShape shape;
    unsigned char mediaType;
    d88fs::FatShape fat;         // FAT12's parameters
    d88fs::HuGeometry hu;        // Hu-BASIC's geometry
};

// The formats in the order --help lists them.
const std::vector<BlankFormat>& blankFormats();

// The format of a name, nullptr when none has it.
const BlankFormat* findBlankFormat(const std::string& name);

// The names of the formats, ", " between them.
std::string blankFormatNames();

// A new disk of the format named name (JIS X 0201 bytes, at most 16). What
// it holds depends on nothing else: a FAT12 volume's serial number is made
// from the format's and the disk's names.
NewDisk blankDisk(const BlankFormat& format, const ComposeBytes& name);

}  // namespace d88
