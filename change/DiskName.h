// A disk name given in UTF-8, as the bytes of the D88 header's name field:
// JIS X 0201, whose printable ASCII stands as it is and whose half-width
// katakana (U+FF61 to U+FF9F) are the bytes 0xA1 to 0xDF.
#pragma once

#include <string>
#include <vector>

namespace d88 {

enum class DiskNameStatus {
    Ok,
    TooLong,       // more than the header's 16 bytes
    NotStorable,   // a character JIS X 0201 has not, a control character, or bytes that are not UTF-8
};

DiskNameStatus diskNameBytes(const std::string& utf8, std::vector<unsigned char>& bytes);

}  // namespace d88
