// The simple case folding against Unicode's data file itself, read here line
// by line, and over UTF-8 text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "CaseFold.h"

namespace {

// Every code point, surrogates and unassigned ones too, folds as the C and S
// lines of the data file say, and every other to itself: no run of the
// table reaches past its last folding, and none misses one between.
TEST(CaseFold, EveryCodePointAsTheDataFileSays) {
    std::ifstream in(D88_CASE_FOLDING_FILE);
    ASSERT_TRUE(in) << D88_CASE_FOLDING_FILE;
    std::map<unsigned, unsigned> simple;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, status, mapping;
        std::getline(fields, code, ';');
        std::getline(fields, status, ';');
        std::getline(fields, mapping, ';');
        if (status != " C" && status != " S") continue;
        simple[static_cast<unsigned>(std::stoul(code, nullptr, 16))] = static_cast<unsigned>(std::stoul(mapping, nullptr, 16));
    }
    ASSERT_GT(simple.size(), 1000u);
    std::size_t wrong = 0;
    for (unsigned c = 0; c <= 0x10FFFF; ++c) {
        const auto found = simple.find(c);
        const unsigned expected = found == simple.end() ? c : found->second;
        const unsigned got = d88::foldCodePoint(c);
        if (got != expected && ++wrong <= 10) {
            ADD_FAILURE() << std::hex << "U+" << c << " folds to U+" << got << ", not U+" << expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(CaseFold, Utf8Text) {
    const std::pair<std::string, std::string> cases[] = {
        {"README.TXT", "readme.txt"},
        // Two, three and four bytes; the Kelvin sign folds to one byte.
        {"\xCE\x91\xCE\xA3\xCF\x82", "\xCE\xB1\xCF\x83\xCF\x83"},
        {"\xE2\x84\xAA", "k"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        // Ill-formed bytes stay as they are: an overlong "A", a surrogate, a
        // lead byte cut short, a stray continuation byte, a byte that never
        // starts a character, a code point past U+10FFFF.
        {"\xC1\x81", "\xC1\x81"},
        {"\xE0\x81\x81", "\xE0\x81\x81"},
        {"\xED\xA0\x80", "\xED\xA0\x80"},
        {"A\xCE", "a\xCE"},
        {"\xCE" "A", "\xCE" "a"},
        {"\x91" "A", "\x91" "a"},
        {"\xF8\x88\x80\x80\x80", "\xF8\x88\x80\x80\x80"},
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"", ""},
    };
    for (const auto& [text, folded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(d88::foldCase(text), folded);
    }
}

}  // namespace
