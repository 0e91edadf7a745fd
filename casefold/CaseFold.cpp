#include "CaseFold.h"

#include "CaseFoldTable.h"
#include "Utf8.h"

#include <algorithm>

namespace d88 {
namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point that starts at text[at] and its length in bytes, or a
// length of 0 where the bytes there are not well-formed UTF-8.
std::size_t decode(const std::string& text, std::size_t at, unsigned& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char b = byte(0);
    if (b < 0x80) {
        code = b;
        return 1;
    }
    // The second byte's range after each lead byte, which rules out overlong
    // forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high) return 0;
    code = b & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!continuation(byte(i))) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    return length;
}

}  // namespace

unsigned foldCodePoint(unsigned code) {
    const FoldRun* end = kFoldRuns + kFoldRunCount;
    // The first run that does not end below the code point.
    const FoldRun* run = std::lower_bound(kFoldRuns, end, code, [](const FoldRun& r, unsigned c) { return r.last < c; });
    if (run == end || code < run->first || (code - run->first) % run->step != 0) return code;
    return static_cast<unsigned>(static_cast<long long>(code) + run->delta);
}

std::string foldCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        unsigned code = 0;
        const std::size_t length = decode(text, at, code);
        if (length == 0) {
            out += text[at++];
            continue;
        }
        appendUtf8(out, foldCodePoint(code));
        at += length;
    }
    return out;
}

}  // namespace d88
