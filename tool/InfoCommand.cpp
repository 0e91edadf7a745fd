#include "InfoCommand.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"
#include "Printable.h"
#include "TrackReport.h"

namespace d88 {
namespace {

// Sectors listed per track; a track that fills the listing is said to hold more.
constexpr int kListedSectors = 64;

// Of the cut buffer's size, so that every cut fits as it does for d88cut.
unsigned char runBuffer[kCutBufferSize];

const char* const kHelp =
    "Shows what a D88 disk image holds and what d88cut would cut from it.\n"
    "Prints one line per disk, one per present track with its sector IDs, and for the\n"
    "first disk one line per cut: whole, short or not written. Writes no file.\n";

void printDisks(DiskImageReader& reader) {
    for (int disk = 0; disk < reader.diskCount(); ++disk) {
        reader.selectDisk(disk);
        std::printf("disk %d: offset %d, size %lu, media type 0x%02X, name %s\n", disk, reader.diskStart(),
                    static_cast<unsigned long>(reader.diskSizeField()), static_cast<unsigned>(reader.mediaType()),
                    quoted(reader.diskName()).c_str());
        if (reader.diskSizeField() > static_cast<std::uint32_t>(INT_MAX)) {
            std::printf("disk %d: size past %d: every track reads as absent\n", disk, INT_MAX);
            continue;
        }
        for (int track = 0; track < static_cast<int>(kTrackCount); ++track) {
            const std::uint32_t entry = reader.trackEntry(track);
            if (entry == 0) continue;
            if (!reader.hasTrack(track)) {
                std::printf("disk %d track %d: entry %lu lies past the disk size; read as absent\n", disk, track,
                            static_cast<unsigned long>(entry));
                continue;
            }
            unsigned char ids[4 * (kListedSectors + 1)];
            const int count = reader.listSectorIds(track, ids, static_cast<int>(sizeof ids)) / 4;
            const bool more = count > kListedSectors;
            std::printf("disk %d track %d: %s\n", disk, track,
                        describeTrack(track, entry, ids, more ? kListedSectors : count, more).c_str());
        }
    }
}

// Why the sector at this address ends a run.
std::string whyUnread(DiskImageReader& reader, int track, int c, int h, int r, int n, int chunk) {
    if (!reader.hasTrack(track)) return "track absent";
    const int got = reader.readSector(track, c, h, r, n, runBuffer, chunk);
    if (got == 0) return "sector not found";
    return "sector holds " + std::to_string(got) + " of " + std::to_string(chunk) + " bytes";
}

void printCuts(DiskImageReader& reader) {
    prepareForCutting(reader);
    forEachCut([&](const Cut& cut) {
        const int wanted = cut.skip + cut.length;
        const int got = reader.readRun(cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode, runBuffer, wanted);
        if (got == wanted) {
            std::printf("cut %s: %d bytes: whole\n", cut.name, cut.length);
            return;
        }
        // Every chunk before the one that failed was whole: step past them.
        const int chunk = nominalLength(cut.sizeCode);
        int track = cut.track, c = cut.cylinder, h = cut.head, r = cut.sector;
        for (int read = 0; read < got; read += chunk) reader.nextSector(track, c, h, r);
        const std::string where = "first unread sector track " + std::to_string(track) + " C " + std::to_string(c) +
                                  " H " + std::to_string(h) + " R " + std::to_string(r) + " N " +
                                  std::to_string(cut.sizeCode) + " (" +
                                  whyUnread(reader, track, c, h, r, cut.sizeCode, chunk) + ")";
        if (got == 0) {
            std::printf("cut %s: %d bytes: not written, %s\n", cut.name, cut.length, where.c_str());
        } else {
            std::printf("cut %s: %d bytes: short, %d bytes read, %s\n", cut.name, cut.length,
                        got > cut.skip ? got - cut.skip : 0, where.c_str());
        }
    });
}

}  // namespace

int runInfoCommand(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "d88info";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s IMAGE\n%s", program, kHelp);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88info %s\n", D88_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s IMAGE\n", program);
        return 1;
    }

    DiskImageReader reader;
    errno = 0;
    if (!reader.open(argv[1])) {
        const int error = errno != 0 ? errno : ENOENT;
        std::fprintf(stderr, "d88info: %s: cannot open: %s\n", printable(argv[1]).c_str(),
                     std::generic_category().message(error).c_str());
        return 1;
    }
    const std::string name = printable(argv[1]);
    if (reader.diskCount() == 0) {
        std::printf("image %s: no disk (no complete 688-byte image header)\n", name.c_str());
    } else {
        std::printf("image %s: %d %s\n", name.c_str(), reader.diskCount(), reader.diskCount() == 1 ? "disk" : "disks");
    }
    printDisks(reader);
    printCuts(reader);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("d88info: standard output: cannot write\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace d88
