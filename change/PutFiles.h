// Files put into a disk's file system as d88put puts them: each stored under
// the reverse of the names d88cut --files writes, typed by the type given or
// by its extension, with a Hu-BASIC binary file's addresses, all of them or
// none; and the words of every refusal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Change.h"
#include "ChangeWords.h"
#include "Refusal.h"

namespace d88 {

struct PutInput {
    std::string file;  // how a refusal names it: its path, or the name it was given as
    std::string name;  // the name it is stored under, as d88cut --files writes it
    d88fs::Date date;
    const char* type = nullptr;          // "bas", "asc" or "bin"; nullptr: from the extension
    std::optional<unsigned> load, exec;  // a binary file's addresses; 0 when not given
    std::optional<Refusal> refused;      // why the file is refused before its name is looked at
    // The file's bytes, read at its turn; false with why when they cannot be had.
    std::function<bool(d88fs::Bytes& data, std::string& why)> read;
};

struct PutOptions {
    std::optional<std::string> to;  // the FAT12 directory, slashes between its parts
    bool renamable = false;         // a lone file, which another name may be given
};

// Puts inputs into the file system of disk, in order; why not when any is
// refused, the devices then holding part of the change.
std::optional<Refusal> putFilesInto(d88fs::DiskDevices& disk, const ChangeTarget& target, const PutOptions& options,
                                    const std::vector<PutInput>& inputs);

// The type a file of this name gets without one given: "bas" for .BAS,
// "asc" for .ASC and .TXT, else "bin".
const char* defaultTypeName(const d88fs::NameBytes& name);

bool isTypeName(const std::string& type);

// An address: 0x and hex digits, or decimal digits, at most 0xFFFF.
bool parseAddress(const char* text, unsigned& value);

}  // namespace d88
