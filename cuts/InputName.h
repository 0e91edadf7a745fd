// The reverse of the output names (OutputName.h): the bytes a name given on
// the command line stands for, so that a file d88cut --files wrote goes back
// under the name it came from. "%XX" is the byte XX (a "%" not followed by
// two hex digits is itself), U+FF61-U+FF9F are the bytes 0xA1-0xDF, ASCII is
// itself, and where the format's name rules take Shift_JIS pairs another
// character is its CP932 pair, from a table made once from the platform's
// decoder. The last "." that is no escape splits name and extension.
#pragma once

#include <string>

#include "Change.h"
#include "Format.h"

namespace d88fs {

// The name's bytes; false when a character has no byte or pair under the
// rules, or the text is not UTF-8.
bool inputName(const std::string& text, const NameRules& rules, NameBytes& out);

// The pair of a UTF-8 character under CP932 as the decoder gives it, the
// first pair in byte order where several decode to it; false for none.
bool shiftJisPairOf(const std::string& character, unsigned char& lead, unsigned char& trail);

}  // namespace d88fs
