// A disk of a D88 image as a raw sector image or an HFE file, once its fit
// (report/MediaFit) allows that target: the bytes, or why not in the words
// that follow the image's name in a refusal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DiskImageReader.h"

namespace d88 {

// The selected disk (number disk) of reader as a raw image in out; none when
// made, else why not: "disk 0 holds ...: a raw image cannot hold it; HFE
// can", or "cannot read: ..." on a read error.
std::optional<std::string> rawDiskBytes(DiskImageReader& reader, int disk, std::vector<unsigned char>& out);

// The same as an HFE file.
std::optional<std::string> hfeDiskBytes(DiskImageReader& reader, int disk, std::vector<unsigned char>& out);

}  // namespace d88
