/*
 * Turns arbitrary bytes into printable ASCII, one byte at a time, with a hex escape for each byte
 * outside 0x20 to 0x7E.
 */
#include "Printable.h"

#include <cstdio>

namespace d88 {
namespace {

std::string escape(const std::string& bytes, bool inQuotes) {
    std::string out;
    for (const char ch : bytes) {
        // Where char is signed, 0x83 would otherwise be negative and widen to FFFFFF83 in the %02X
        // below.
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = byte >= 0x20 && byte <= 0x7E && !(inQuotes && (byte == '\\' || byte == '"'));
        if (plain) {
            out += ch;
        } else {
            // Backslash, x, two digits and the terminating null: byte 0x0A gives \x0A.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        }
    }
    return out;
}

}  // namespace

std::string printable(const std::string& bytes) { return escape(bytes, false); }

std::string quoted(const std::string& bytes) { return '"' + escape(bytes, true) + '"'; }

}  // namespace d88
