/*
 * Decodes the pair to UTF-16 through code page 932, then encodes the single code point it gives as
 * UTF-8.
 */
#include "ShiftJis.h"

#include <windows.h>

#include "Utf8.h"

namespace d88fs {

std::string shiftJisPair(unsigned char lead, unsigned char trail) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, wide, 2);
    if (units < 1) return std::string();
    unsigned code = wide[0];
    if (units == 2) {
        // Two units are one character only as a high and a low surrogate; two separate characters
        // are refused.
        if (code < 0xD800 || code > 0xDBFF || wide[1] < 0xDC00 || wide[1] > 0xDFFF) return std::string();
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned>(wide[1]) - 0xDC00);
    }
    std::string out;
    d88::appendUtf8(out, code);
    return out;
}

}  // namespace d88fs
