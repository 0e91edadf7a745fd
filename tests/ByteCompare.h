// Byte comparison for the tests that shows where two byte strings part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ImageBuilder.h"

namespace d88test {

inline std::string hexAround(const Bytes& bytes, std::size_t at) {
    std::string out;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < bytes.size() && i < from + 16; ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
        out += cell;
    }
    return out;
}

// Passes when the bytes are equal; otherwise names the first differing offset
// and shows both sides around it in hex.
inline ::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (parted.first == actual.end() && parted.second == expected.end()) {
        return ::testing::AssertionSuccess();
    }
    const auto at = static_cast<std::size_t>(parted.first - actual.begin());
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at offset "
           << at << " (from offset " << (at < 8 ? 0 : at - 8) << ")\n  actual:   " << hexAround(actual, at)
           << "\n  expected: " << hexAround(expected, at);
}

}  // namespace d88test
