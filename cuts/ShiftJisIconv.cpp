/*
 * Converts one pair with a converter opened and closed on every call, falling back to SHIFT_JIS
 * where CP932 cannot be opened.
 */
#include "ShiftJis.h"

#include <iconv.h>

namespace d88fs {

std::string shiftJisPair(unsigned char lead, unsigned char trail) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    char source[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char target[8];
    char* from = source;
    char* to = target;
    std::size_t fromLeft = sizeof source, toLeft = sizeof target;
    // iconv returns (size_t)-1 on failure and otherwise the number of irreversible conversions, so
    // only 0 means an exact result.
    const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
    iconv_close(cd);
    // One character from both bytes, nothing left over, no substitution.
    if (done != 0 || fromLeft != 0 || to == target) return std::string();
    return std::string(target, static_cast<std::size_t>(to - target));
}

}  // namespace d88fs
