/*
 * Maps a UTF-8 name back to raw disk bytes in one pass from left to right. Each step takes either
 * a %XX escape or one UTF-8 sequence, whose code point selects an ASCII byte, a half-width
 * katakana byte or a Shift_JIS pair. Pairs are looked up in a map built on first use by running
 * shiftJisPair over the whole pair range. The caller's result is written only once the whole text
 * has been taken, so a refusal leaves it as it was.
 */
#include "InputName.h"

#include <map>
#include <utility>

#include "ShiftJis.h"

namespace d88fs {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The length of the UTF-8 sequence led by b, 0 for a byte that leads none.
std::size_t sequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// s must be one whole sequence with its continuation bytes already checked. The shift keeps the
// payload bits of the lead: for the bytes EF BD B1 the mask is 0x0F, and the code grows from 0xF
// to 0x3FD to 0xFF71, which inputName turns into the byte 0xB1.
unsigned codePoint(const std::string& s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) return b0;
    unsigned code = b0 & (0x7Fu >> s.size());
    for (std::size_t i = 1; i < s.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    return code;
}

// Every pair the decoder takes, decoded once, keyed by its character: the
// first in byte order stays where several give one character.
const std::map<std::string, std::pair<unsigned char, unsigned char>>& reverseTable() {
    static const auto table = [] {
        std::map<std::string, std::pair<unsigned char, unsigned char>> made;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            // 0xA0-0xDF lead no pair; 0xA1-0xDF are half-width katakana, one byte each.
            if (lead > 0x9F && lead < 0xE0) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                const auto l = static_cast<unsigned char>(lead), t = static_cast<unsigned char>(trail);
                const std::string character = shiftJisPair(l, t);
                if (!character.empty()) made.emplace(character, std::make_pair(l, t));
            }
        }
        return made;
    }();
    return table;
}

}  // namespace

bool shiftJisPairOf(const std::string& character, unsigned char& lead, unsigned char& trail) {
    const auto& table = reverseTable();
    const auto found = table.find(character);
    if (found == table.end()) return false;
    lead = found->second.first;
    trail = found->second.second;
    return true;
}

bool inputName(const std::string& text, const NameRules& rules, NameBytes& out) {
    Bytes bytes;
    std::size_t lastDot = std::string::npos;  // in bytes
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // An escape adds its byte without touching lastDot, so "%2E" does not split the name.
            bytes.push_back(static_cast<unsigned char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 3;
            continue;
        }
        const std::size_t length = sequenceLength(static_cast<unsigned char>(c));
        if (length == 0 || i + length > text.size()) return false;
        const std::string character = text.substr(i, length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(character[k]) & 0xC0) != 0x80) return false;
        }
        i += length;
        const unsigned code = codePoint(character);
        // Taken before the dot is stored, so it is the dot's own index: "A.B.C" ends with 3, which
        // gives the name "A.B" and the extension "C".
        if (code == '.') lastDot = bytes.size();
        if (code < 0x80) {
            bytes.push_back(static_cast<unsigned char>(code));
        } else if (code >= 0xFF61 && code <= 0xFF9F) {
            bytes.push_back(static_cast<unsigned char>(0xA1 + (code - 0xFF61)));
        } else {
            unsigned char lead = 0, trail = 0;
            if (!rules.shiftJisPairs || !shiftJisPairOf(character, lead, trail)) return false;
            bytes.push_back(lead);
            bytes.push_back(trail);
        }
    }
    out = NameBytes{};
    if (lastDot == std::string::npos) {
        out.name = bytes;
        return true;
    }
    out.name.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lastDot));
    out.extension.assign(bytes.begin() + static_cast<std::ptrdiff_t>(lastDot) + 1, bytes.end());
    out.dotted = true;
    return true;
}

}  // namespace d88fs
