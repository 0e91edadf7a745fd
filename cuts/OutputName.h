// Names for the files of a listing on any platform: the same pure function
// everywhere, so that d88cut and the page's zip name a file alike.
//
// A name is its name field without trailing spaces, then "." and the
// extension field (without trailing spaces) when that is not blank. Bytes
// become UTF-8: 0x21-0x7E as ASCII, a space as a space, 0xA1-0xDF as
// half-width katakana (U+FF61-U+FF9F), and where the format's name rules say
// so (FAT12) a Shift_JIS pair as its CP932 character, through the platform's
// converter, and a first byte 0x05 as 0xE5. Every other byte, each
// of / \ : * ? " < > |, 0x7F and % itself become %XX (upper-case hex). A
// trailing dot or space is %2E or %20, a Windows device name (deviceName)
// gets "_" in front, and an empty name is "_". No name can step outside its
// directory.
#pragma once

#include <string>
#include <vector>

#include "FileSystem.h"
#include "Format.h"

namespace d88fs {

// Whether Windows takes the name for a device: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1-9, LPT1-9, COM and LPT with a superscript 1, 2 or 3, in any
// ASCII case, with or without an extension.
bool deviceName(const std::string& name);

// The output name of a name field and an extension field under a format's name rules.
std::string outputName(const Bytes& name, const Bytes& extension, const NameRules& rules);

// Names made distinct within one directory, in directory order: a name equal
// to an earlier one when both are case folded (Unicode's simple folding, as
// a case-insensitive file system compares them) gets "~2" before its
// extension, the next "~3", choosing a number whose name is neither taken by
// an earlier name nor the name of another entry.
std::vector<std::string> distinctNames(const std::vector<std::string>& names);

// The relative output path of every entry of a listing, in its order: the
// distinct output names of its directories and its own, joined by "/".
std::vector<std::string> outputPaths(const Listing& listing);

}  // namespace d88fs
