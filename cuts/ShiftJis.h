// A Shift_JIS pair as the UTF-8 of its CP932 character, through the
// platform's own converter: iconv (ShiftJisIconv.cpp), Windows' code page 932
// (ShiftJisWindows.cpp), or the browser's decoder in the page's core.
#pragma once

#include <string>

namespace d88fs {

// The character, or empty when the converter refuses the pair.
std::string shiftJisPair(unsigned char lead, unsigned char trail);

}  // namespace d88fs
