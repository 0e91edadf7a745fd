// Drives every operation of the reader over an arbitrary image file and checks
// what must always hold: no read returns more than it was asked, the disk
// count stays within 0..64, names are terminated, media types are bytes, and
// the same call twice gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"
#include "FuzzScratch.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

unsigned char first[d88::kCutBufferSize];
unsigned char second[d88::kCutBufferSize];

// Reads the same sector twice and checks both reads agree.
void readSectorTwice(d88::DiskImageReader& reader, int track, int c, int h, int r, int n, int limit) {
    const int got = reader.readSector(track, c, h, r, n, first, limit);
    check(got >= 0 && got <= limit);
    check(reader.readSector(track, c, h, r, n, second, limit) == got);
    check(std::memcmp(first, second, static_cast<std::size_t>(got)) == 0);
}

void readRunTwice(d88::DiskImageReader& reader, int track, int c, int h, int r, int n, int length) {
    const int got = reader.readRun(track, c, h, r, n, first, length);
    check(got >= 0 && got <= length);
    check(reader.readRun(track, c, h, r, n, second, length) == got);
    check(std::memcmp(first, second, static_cast<std::size_t>(got)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = d88fuzz::writeInput(data, size);
    static d88::DiskImageReader reader;  // reused, as one process reuses it across opens
    check(reader.open(path.c_str()));
    const int count = reader.diskCount();
    check(count >= 0 && count <= d88::kMaxDisks);
    check(reader.selectDisk(count) == false);

    for (int disk = 0; disk < count; ++disk) {
        check(reader.selectDisk(disk));
        check(std::strlen(reader.diskName()) <= d88::kNameLength);
        check(reader.mediaType() >= 0 && reader.mediaType() <= 255);

        for (int track = -1; track <= static_cast<int>(d88::kTrackCount); ++track) {
            unsigned char ids[4 * 40];
            unsigned char again[sizeof ids];
            const int listed = reader.listSectorIds(track, ids, static_cast<int>(sizeof ids));
            check(listed >= 0 && listed <= static_cast<int>(sizeof ids) && listed % 4 == 0);
            check(reader.listSectorIds(track, again, static_cast<int>(sizeof again)) == listed);
            check(std::memcmp(ids, again, static_cast<std::size_t>(listed)) == 0);
            check(reader.listSectorIds(track, again, 7) == (listed > 0 ? 4 : 0));
            // Every listed sector can be asked for by its ID.
            for (int i = 0; i < listed; i += 4) {
                readSectorTwice(reader, track, ids[i], ids[i + 1], ids[i + 2], ids[i + 3], 256);
            }
        }
    }

    // The runs the cutting tool reads, on the disk it reads them from.
    if (reader.selectDisk(0)) {
        reader.setSectorRange(1, 16);
        d88::forEachCut([&](const d88::Cut& cut) {
            readRunTwice(reader, cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode,
                         cut.skip + cut.length);
        });
    }
    check(reader.open(nullptr));
    check(reader.diskCount() == 0 && !reader.selectDisk(0));
    return 0;
}
