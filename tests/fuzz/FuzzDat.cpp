// Reads an arbitrary DAT file from memory, in whichever form its first byte
// past white space picks, twice into a set that holds one entry already, and
// checks what must always hold of the set:
// - a read that fails keeps the file as unread, with why, and leaves the
//   set's entries and games as they were; one that succeeds takes exactly the
//   entries the file says, and a game at least;
// - every entry names its own file and a game of the set, and no name or
//   game name is longer than kMaxDatValue;
// - the second read gives what the first gave, its entries after the first's
//   with games of their own;
// - every entry with a hash is found by forEachMatch on its own size and
//   hashes, the matches coming in the order the set lists them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DatFile.h"
#include "FuzzCheck.h"
#include "MemorySource.h"

namespace {

using d88::DatEntry;
using d88::DatSet;

// The hashes of the bytes the entry describes, where it gives them.
d88::HashSet hashesOf(const DatEntry& e) {
    d88::HashSet hashes;
    hashes.size = e.size < 0 ? 0 : e.size;
    hashes.crc32 = e.crc32;
    hashes.md5 = e.md5;
    hashes.sha1 = e.sha1;
    return hashes;
}

bool sameEntry(const DatEntry& a, const DatEntry& b) {
    return a.name == b.name && a.size == b.size && a.hasCrc == b.hasCrc && a.hasMd5 == b.hasMd5 &&
           a.hasSha1 == b.hasSha1 && (!a.hasCrc || a.crc32 == b.crc32) && (!a.hasMd5 || a.md5 == b.md5) &&
           (!a.hasSha1 || a.sha1 == b.sha1);
}

constexpr char kPath[] = "fuzz.dat";

// The set after a read of kPath, which returned read; entries and games: what
// the set held until then.
void checkRead(const DatSet& set, bool read, std::size_t entries, std::size_t games) {
    const d88::DatFileInfo& file = set.files().back();
    D88_CHECK(file.path == kPath && file.ok == read);
    if (read) {
        D88_CHECK(file.error.empty());
        D88_CHECK(!file.name.empty() && file.name.size() <= d88::kMaxDatValue);
        D88_CHECK(set.entries().size() == entries + file.entries);
        D88_CHECK(set.gameCount() > games);
    } else {
        D88_CHECK(!file.error.empty() && file.entries == 0 && file.name == kPath);
        D88_CHECK(set.entries().size() == entries && set.gameCount() == games);
    }

    // The entries stand in the order of the files, each file's together,
    // their games in the order the file gives them, all of the set's, and
    // none shared with an earlier file's.
    std::size_t at = 0;
    for (std::uint32_t dat = 0; dat < set.files().size(); ++dat) {
        const d88::DatFileInfo& info = set.files()[dat];
        for (std::size_t i = 0; i < info.entries; ++i, ++at) {
            D88_CHECK(at < set.entries().size());
            const DatEntry& e = set.entries()[at];
            D88_CHECK(e.dat == dat);
            D88_CHECK(e.game < set.gameCount());
            if (at > 0) {
                const std::uint32_t earlier = set.entries()[at - 1].game;
                D88_CHECK(i > 0 ? e.game >= earlier : e.game > earlier);
            }
            D88_CHECK(e.name.size() <= d88::kMaxDatValue && set.gameName(e.game).size() <= d88::kMaxDatValue);
        }
    }
    D88_CHECK(at == set.entries().size());

    for (const DatEntry& e : set.entries()) {
        if (!e.hasCrc && !e.hasMd5 && !e.hasSha1) continue;
        bool found = false;
        const DatEntry* last = nullptr;
        set.forEachMatch(hashesOf(e), [&](const DatEntry& match) {
            D88_CHECK(last == nullptr || &match > last);
            last = &match;
            found = found || &match == &e;
        });
        D88_CHECK(found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A DAT read before, whose entry and game a failed read must leave.
    static const char kBefore[] = "game ( name g rom ( name r size 1 crc 12345678 ) )\n";
    d88::MemorySource before(reinterpret_cast<const unsigned char*>(kBefore), sizeof kBefore - 1);
    DatSet set;
    D88_CHECK(set.read(before, "before.dat") && set.entries().size() == 1 && set.gameCount() == 1);

    d88::MemorySource source(data, size);
    const bool first = set.read(source, kPath);
    checkRead(set, first, 1, 1);
    const std::size_t entries = set.entries().size();
    const std::size_t games = set.gameCount();

    const bool second = set.read(source, kPath);
    checkRead(set, second, entries, games);
    D88_CHECK(second == first);
    D88_CHECK(set.files()[2].error == set.files()[1].error && set.files()[2].name == set.files()[1].name);
    if (!second) return 0;
    // The entries and games of the second read follow those of the first.
    const std::size_t taken = entries - 1;
    D88_CHECK(set.entries().size() == entries + taken && set.gameCount() == 2 * games - 1);
    for (std::size_t i = 1; i < entries; ++i) {
        const DatEntry& a = set.entries()[i];
        const DatEntry& b = set.entries()[i + taken];
        D88_CHECK(sameEntry(a, b));
        D88_CHECK(b.game == a.game + games - 1 && set.gameName(b.game) == set.gameName(a.game));
    }
    return 0;
}
