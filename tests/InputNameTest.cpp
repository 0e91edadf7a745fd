// The names d88put stores: the reverse of the output names, checked against
// outputName itself over every pair the platform's decoder takes, and the
// escapes and splits of a table of names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "InputName.h"
#include "OutputName.h"
#include "ShiftJis.h"

namespace {

using d88fs::Bytes;
using d88fs::NameBytes;

const d88fs::NameRules kFat{true, true};
const d88fs::NameRules kBasic{false, false};

// Every pair the decoder gives a character for comes back as the first pair
// in byte order that gives that character, so that a name d88cut wrote from
// a pair goes back as a pair that reads as the same character.
TEST(InputName, EveryDecodedPairComesBackAsTheFirstThatGivesItsCharacter) {
    std::map<std::string, std::pair<unsigned, unsigned>> first;
    int decoded = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string c = d88fs::shiftJisPair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (c.empty()) continue;
            ++decoded;
            first.emplace(c, std::make_pair(lead, trail));
        }
    }
    ASSERT_GT(decoded, 7000);  // the JIS X 0208 rows at least
    for (const auto& [character, pair] : first) {
        NameBytes out;
        ASSERT_TRUE(d88fs::inputName(character, kFat, out)) << character;
        ASSERT_EQ(out.name, (Bytes{static_cast<unsigned char>(pair.first), static_cast<unsigned char>(pair.second)}))
            << character;
        EXPECT_EQ(d88fs::outputName(d88fs::Bytes{out.name}, Bytes{' ', ' ', ' '}, kFat), character);
    }
}

TEST(InputName, EscapesKatakanaAndTheSplit) {
    struct Case {
        std::string text;
        d88fs::NameRules rules;
        bool ok;
        Bytes name, extension;
        bool dotted;
    };
    const std::vector<Case> cases = {
        {"GAME.BAS", kBasic, true, {'G', 'A', 'M', 'E'}, {'B', 'A', 'S'}, true},
        {"A.B.C", kBasic, true, {'A', '.', 'B'}, {'C'}, true},
        {"A%2E", kBasic, true, {'A', '.'}, {}, false},        // an escaped dot splits nothing
        {"%41%7f", kBasic, true, {'A', 0x7F}, {}, false},     // either case of hex digit
        {"%4G%", kBasic, true, {'%', '4', 'G', '%'}, {}, false},  // a % without two hex digits is itself
        {"\xEF\xBD\xB6\xEF\xBE\x85", kBasic, true, {0xB6, 0xC5}, {}, false},  // ｶﾅ
        {"\xE3\x83\x87.DAT", kFat, true, {0x83, 0x66}, {'D', 'A', 'T'}, true},  // デ
        {"\xE3\x83\x87", kBasic, false, {}, {}, false},       // no pairs on the BASIC disks
        {"\xC3\xA9", kFat, false, {}, {}, false},             // é has no CP932 pair
        {"\xFF", kFat, false, {}, {}, false},                 // not UTF-8
        {"NAME", kBasic, true, {'N', 'A', 'M', 'E'}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NameBytes out;
        ASSERT_EQ(d88fs::inputName(c.text, c.rules, out), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.extension, c.extension);
        EXPECT_EQ(out.dotted, c.dotted);
    }
}

}  // namespace
