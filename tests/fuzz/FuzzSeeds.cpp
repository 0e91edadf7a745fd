// Writes the fuzzers' seeds into three directories, each small enough to be
// mutated whole within its fuzzers' input limit.
//
// The reader's and the command's (kMaxSeed): a disk of a few tracks whose
// sectors cross a head and a cylinder and make one cut whole and others
// short, one with its sectors out of order, one-sided tracks of nine sectors,
// several disks in one file, a truncated one, a header alone, and the damaged
// tracks that once made walks go astray: one with no header that ends it, in
// front of a second disk; counts of 2 then 1 that never end a walk; a sector
// of 0 data bytes; a sector cut off by the end of the file.
//
// The file systems' (kMaxFilesSeed): a disk of each form the file-system
// layer knows, made by the file-system builder and kept sparse: only the
// sectors the file system reads (its boot, FAT, directory and ID sectors, the
// first of a directory's, the last one FAT12 checks for) and those of a few
// small files, on the tracks that hold them.
//
// The DAT readers' (kMaxSeed): a DAT file of each form that reads, with every
// hash, a CRC32 alone, games, machines and resources, fields passed over and
// a byte-order mark; and the malformed ones each reader refuses: a file cut
// off inside an entry, a declared entity, nesting past the deepest taken, and
// hashes of the wrong length, the first and the last after a game that reads.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FsImageBuilder.h"
#include "ImageBuilder.h"

using namespace d88test;

namespace {

// The largest seed: the -max_len fuzz_reader, fuzz_cut_command and fuzz_dat are
// run with.
constexpr std::size_t kMaxSeed = 4096;
// The largest file-system seed: the -max_len fuzz_files is run with.
constexpr std::size_t kMaxFilesSeed = 16384;

SectorSpec sector(int c, int h, int r, int n, Bytes data) {
    SectorSpec s;
    s.c = static_cast<unsigned char>(c);
    s.h = static_cast<unsigned char>(h);
    s.r = static_cast<unsigned char>(r);
    s.n = static_cast<unsigned char>(n);
    s.data = std::move(data);
    return s;
}

// A disk of the given tracks only, each with sectors 1..count of size bytes
// and size code 1, C and H from the track index.
DiskSpec smallDisk(const std::string& name, std::initializer_list<int> tracks, int count, int size) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (int t : tracks) {
        for (int r = 1; r <= count; ++r) disk.tracks[t].sectors.push_back(sector(t / 2, t % 2, r, 1, sectorPattern(t, r, size)));
    }
    return disk;
}

// Sectors of the standard layout, 256 bytes each: (track, first, last).
DiskSpec standardSectors(const std::string& name, std::initializer_list<std::array<int, 3>> runs) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (const auto& [t, first, last] : runs) {
        for (int r = first; r <= last; ++r) disk.tracks[t].sectors.push_back(sector(t / 2, t % 2, r, 1, sectorPattern(t, r)));
    }
    return disk;
}

void writeSeed(const std::string& path, const Bytes& bytes, std::size_t most = kMaxSeed) {
    if (bytes.size() > most) throw std::length_error(path + ": " + std::to_string(bytes.size()) + " bytes");
    writeFile(path, bytes);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A text that ends with the end-of-text mark.
Bytes markedText(const std::string& s) {
    Bytes out = text(s);
    out.push_back(0x1A);
    return out;
}

// The DAT seeds: name and contents.
const std::pair<const char*, const char*> kDatSeeds[] = {
    {"valid.xml",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<datafile>\n"
     "\t<header><name>Fuzz &amp; seeds</name><description>two games</description></header>\n"
     "\t<game name=\"Game A\"><description>A</description>\n"
     "\t\t<rom name=\"a.d88\" size=\"348848\" crc=\"1a2b3c4d\" md5=\"0123456789abcdef0123456789abcdef\" "
     "sha1=\"0123456789abcdef0123456789abcdef01234567\"/>\n"
     "\t\t<rom name=\"b.d88\" size=\"0\" crc=\"0x00000000\"/>\n"
     "\t</game>\n"
     "\t<machine name=\"Machine B\"><!-- passed over --><year>1985</year>"
     "<rom name=\"c.d88\" sha1=\"FEDCBA9876543210FEDCBA9876543210FEDCBA98\"/></machine>\n"
     "</datafile>\n"},
    {"valid.dat",
     "clrmamepro (\n\tname \"Fuzz seeds\"\n\tdescription \"two games\"\n\tversion 1\n)\n\n"
     "game (\n\tname \"Game A\"\n\tyear 1985\n"
     "\trom ( name a.d88 size 348848 crc 1a2b3c4d md5 0123456789abcdef0123456789abcdef "
     "sha1 0123456789abcdef0123456789abcdef01234567 )\n"
     "\trom ( name \"b c.d88\" size 0 crc 00000000 )\n"
     "\tdisk ( name d sha1 fedcba9876543210fedcba9876543210fedcba98 )\n)\n\n"
     "machine ( name \"Machine B\" rom ( name e.d88 md5 FEDCBA9876543210FEDCBA9876543210 ) )\n"
     "resource ( name bios )\n"},
    {"truncated.xml",
     "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>cut</name></header>\n"
     "<game name=\"f\"><rom name=\"q\" size=\"2\" crc=\"ffffffff\"/></game>\n"
     "<game name=\"g\">\n<rom name=\"r\" size=\"1\" crc=\"0000"},
    {"truncated.dat", "clrmamepro ( name cut )\ngame ( name g\n\trom ( name \"r size 1 crc 00000000 )\n"},
    {"entity.xml",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY a \"aa\">\n<!ENTITY b \"&a;&a;&a;&a;\">\n]>\n"
     "<datafile><header><name>&b;</name></header>"
     "<game name=\"g\"><rom name=\"r\" size=\"1\" crc=\"00000000\"/></game></datafile>\n"},
    {"deep.xml",
     "<?xml version=\"1.0\"?>\n<datafile><game name=\"g\">"
     "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"
     "</a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a>"
     "</a></a></a></a></a></a></a></game></datafile>\n"},
    {"deep.dat",
     "game ( name g a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( "
     "a ( a ( a ( a ( a ( a ( a ( a ( a ( a ( ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) )\n"},
    {"bad-hashes.dat",
     "game ( name f rom ( name q size 2 crc ffffffff ) )\n"
     "game ( name g\n\trom ( name r size 12 crc 1a2b3c4d md5 0123456789abcdef sha1 0123456789abcdef )\n)\n"},
};

// The files whose sectors a seed keeps: their index in the builder's files()
// and their bytes.
using Files = std::vector<std::pair<int, std::size_t>>;

// The logical sectors a file of the given bytes uses along its chain,
// sectorOf giving a cluster's first logical sector.
template <typename SectorOf>
void keepFile(std::set<int>& keep, const PlacedFile& file, std::size_t bytes, int sectorSize, int perCluster,
              SectorOf sectorOf) {
    const auto size = static_cast<std::size_t>(sectorSize);
    const int sectors = static_cast<int>(bytes == 0 ? 1 : (bytes + size - 1) / size);
    for (int i = 0; i < sectors; ++i) {
        keep.insert(sectorOf(file.clusters.at(static_cast<std::size_t>(i / perCluster))) + i % perCluster);
    }
}

// The disk of a logical disk with only the logical sectors in keep, and only
// the tracks that hold them.
DiskSpec sparse(const LogicalDisk& logical, const std::string& name, const std::set<int>& keep) {
    DiskSpec disk = logical.toDisk(name);
    const int perTrack = logical.geometry().sectors;
    for (auto track = disk.tracks.begin(); track != disk.tracks.end();) {
        std::vector<SectorSpec>& sectors = track->second.sectors;
        const int first = track->first * perTrack - 1;
        sectors.erase(std::remove_if(sectors.begin(), sectors.end(),
                                     [&](const SectorSpec& sector) { return keep.count(first + sector.r) == 0; }),
                      sectors.end());
        track = sectors.empty() ? disk.tracks.erase(track) : std::next(track);
    }
    return disk;
}

// N88-BASIC: the system track whole, and the files' sectors. 2D and 2DD hold
// an ASCII listing ending in its mark, a BASIC program over two clusters on
// 2D, and machine code whose name needs an escape; 2HD one file after its
// 128-byte track 0, of which the first sector is kept.
DiskSpec n88Seed(N88Form form) {
    N88Disk disk(form);
    Files files;
    const Bytes listing = markedText("10 PRINT \"HELLO\"\r\n20 END\r\n");
    files.emplace_back(disk.add(field("HELLO", 6), field("BAS", 3), 0x00, listing), listing.size());
    const std::size_t program = form == N88Form::TwoD ? 256 * 8 + 40 : 600;
    files.emplace_back(disk.add(field("GAME", 6), field("", 3), 0x80, sectorPattern(1, 2, static_cast<int>(program))),
                       program);
    if (form != N88Form::TwoHD) {
        files.emplace_back(disk.add(field("A/B", 6), field("BIN", 3), 0x11, sectorPattern(3, 4, 300)), 300);
    }
    std::set<int> keep;
    for (int r = 1; r <= disk.disk.geometry().sectors; ++r) keep.insert(disk.systemSector(r));
    if (form == N88Form::TwoHD) keep.insert(0);
    for (const auto& [file, bytes] : files) {
        keepFile(keep, disk.files()[static_cast<std::size_t>(file)], bytes, 256, disk.sectorsPerCluster(),
                 [&](int cluster) { return disk.clusterSector(cluster); });
    }
    const char* names[] = {"N88-2D", "N88-2DD", "N88-2HD"};
    return sparse(disk.disk, names[static_cast<int>(form)], keep);
}

// Hu-BASIC of a geometry: the boot and FAT sectors, the directory whole, and
// one sector or two of a binary with its addresses, a BASIC program, an
// ASCII text whose size is not recorded, and a binary recorded as longer
// than its chain; on 2DD and 2HD the binary's chain crosses cluster 128.
DiskSpec huSeed(HuForm form = HuForm::TwoD) {
    HuDisk disk(form);
    Files files;
    std::vector<int> gameClusters;
    if (form != HuForm::TwoD) gameClusters = {130};
    files.emplace_back(disk.add(field("GAME", 13), field("BIN", 3), 0x41, sectorPattern(5, 6, 300), 0x3000, 0x3010,
                                gameClusters),
                       300);
    files.emplace_back(disk.add(field("LOADER", 13), field("BAS", 3), 0x02, sectorPattern(7, 8, 100)), 100);
    const Bytes note = markedText("10 CLS\r\n20 END\r\n");
    files.emplace_back(disk.add(field("README", 13), field("TXT", 3), 0x04, note), note.size());
    const Bytes truncated = sectorPattern(7, 9, 200);
    files.emplace_back(disk.add(field("SHORT", 13), field("BIN", 3), 0x01, truncated, 0xC000, 0xC000, {}, 1000), 200);
    std::set<int> keep = {0};
    for (int f = 0; f < disk.fatSectors(); ++f) keep.insert(disk.fatSector() + f);
    for (int i = 0; i < 16; ++i) keep.insert(disk.directorySector() + i);
    for (const auto& [file, bytes] : files) {
        keepFile(keep, disk.files()[static_cast<std::size_t>(file)], bytes, 256, 16, HuDisk::clusterSector);
    }
    const char* names[] = {"HU", "HU-2DD", "HU-2HD"};
    return sparse(disk.disk, names[static_cast<int>(form)], keep);
}

// FAT12: the boot sector, both FATs or the first one (the builder's forms
// have one reserved sector and two FATs), the root directory's first sector,
// the files' sectors, the disk's last sector and those already in keep. fill
// adds the form's files.
template <typename Fill>
DiskSpec fatSeed(FatForm form, const std::string& name, bool secondFat, std::set<int> keep, Fill fill) {
    FatDisk disk(form);
    Files files;
    fill(disk, files);
    const LogicalDisk logical = disk.withFats();
    keep.insert({0, disk.rootSector(), logical.count() - 1});
    const int fatSectors = (disk.rootSector() - 1) / 2;
    for (int s = 1; s < 1 + fatSectors * (secondFat ? 2 : 1); ++s) keep.insert(s);
    const int sectorSize = logical.geometry().sectorSize;
    for (const auto& [file, bytes] : files) {
        keepFile(keep, disk.files()[static_cast<std::size_t>(file)], bytes, sectorSize, disk.sectorsPerCluster(),
                 [&](int cluster) { return disk.clusterSector(cluster); });
    }
    return sparse(logical, name, keep);
}

// 720 KB: a subdirectory holding a file, a file of two clusters with a
// Shift_JIS name, and an empty one of no cluster.
DiskSpec fat2ddSeed() {
    return fatSeed(FatForm::TwoDD9, "FAT2DD", true, {}, [](FatDisk& disk, Files& files) {
        const int sub = disk.addDirectory(-1, field("SAVE", 8));
        files.emplace_back(sub, 3 * 32);
        files.emplace_back(disk.addFile(sub, field("SLOT1", 8), field("SAV", 3), sectorPattern(9, 1, 200)), 200);
        const Bytes note = text("A disk made by the project's image builder.\r\n");
        files.emplace_back(disk.addFile(-1, field("README", 8), field("TXT", 3), note), note.size());
        const Bytes kanji = {0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E};
        files.emplace_back(disk.addFile(-1, field(kanji, 8), field("DAT", 3), sectorPattern(9, 2, 1500)), 1500);
        disk.addFile(-1, field("EMPTY", 8), field("", 3), {});
    });
}

// PC-98 2HD, 1,024-byte sectors: a file of two clusters, a name in half-width
// katakana, and empty files named for a device and alike but for case, in
// Latin and in Greek.
DiskSpec fatPc98Seed() {
    return fatSeed(FatForm::Pc98TwoHD, "FAT98", false, {}, [](FatDisk& disk, Files& files) {
        files.emplace_back(disk.addFile(-1, field("GAME", 8), field("EXE", 3), sectorPattern(9, 3, 1500)), 1500);
        files.emplace_back(disk.addFile(-1, field(Bytes{0xB6, 0xC5}, 8), field("TXT", 3), text("kana\r\n")), 6);
        disk.addFile(-1, field("CON", 8), field("", 3), {});
        disk.addFile(-1, field("NOTE", 8), field("TXT", 3), {});
        disk.addFile(-1, field("note", 8), field("txt", 3), {});
        // Greek capital and small alpha in Shift_JIS, one name once case folded.
        disk.addFile(-1, field(Bytes{0x83, 0x9F}, 8), field("", 3), {});
        disk.addFile(-1, field(Bytes{0x83, 0xBF}, 8), field("", 3), {});
    });
}

// MSX-DOS one-sided, a track per cylinder: cylinder 1's first sector (of the
// root directory) is kept, which says so.
DiskSpec fatOneSidedSeed() {
    return fatSeed(FatForm::OneSided9, "FAT1S", true, {9}, [](FatDisk& disk, Files& files) {
        const Bytes batch = text("ECHO ONE SIDE\r\n");
        files.emplace_back(disk.addFile(-1, field("AUTOEXEC", 8), field("BAT", 3), batch), batch.size());
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s DIRECTORY FILE-SYSTEM-DIRECTORY DAT-DIRECTORY\n",
                     argc > 0 ? argv[0] : "d88-fuzz-seeds");
        return 1;
    }
    const std::string dir = argv[1];
    const std::string fsDir = argv[2];
    const std::string datDir = argv[3];
    try {
        // Track 0's last sector, track 1 (head 1) and track 2 (the next
        // cylinder): runs cross both boundaries. PROG from track 0 sector 2
        // stops short at sector 4; MB007 (track 73 from sector 2, four
        // sectors) is whole.
        writeSeed(dir + "/tracks.d88",
                  buildImage({standardSectors("TRACKS", {{0, 2, 3}, {0, 16, 16}, {1, 1, 1}, {1, 16, 16}, {2, 1, 1},
                                                          {73, 2, 5}})}));

        // Sectors of 128 bytes (size code 0), out of order.
        DiskSpec scrambled;
        scrambled.name = {'S', 'C', 'R', 'A', 'M', 'B', 'L', 'E', 'D'};
        for (int t : {0, 1}) {
            for (int r = 1; r <= 9; ++r) scrambled.tracks[t].sectors.push_back(sector(0, t, r, 0, sectorPattern(t, r, 128)));
        }
        scrambleSectors(scrambled);
        writeSeed(dir + "/scrambled.d88", buildImage({scrambled}));

        // One head a cylinder: track t is cylinder t, head 0, with sectors 1
        // to 9 of 128 bytes.
        DiskSpec oneSided;
        oneSided.name = {'O', 'N', 'E'};
        for (int t : {0, 1}) {
            for (int r = 1; r <= 9; ++r) oneSided.tracks[t].sectors.push_back(sector(t, 0, r, 0, sectorPattern(t, r, 128)));
        }
        writeSeed(dir + "/one-sided.d88", buildImage({oneSided}));

        writeSeed(dir + "/several.d88", buildImage({smallDisk("ONE", {0, 1}, 4, 32), smallDisk("TWO", {40, 57}, 8, 16),
                                                    smallDisk("THREE", {73}, 8, 64)}));

        const Bytes whole = buildImage({smallDisk("TRUNCATED", {0, 1}, 4, 256)});
        writeSeed(dir + "/truncated.d88", Bytes(whole.begin(), whole.begin() + 0x2B0 + 2 * 272 + 100));

        writeSeed(dir + "/header.d88", buildImage({DiskSpec{}}));

        // Disk 0's only sector says the track has 65,535, so no header ends
        // the walk; disk 1's name makes its image header read as one sector
        // header whose data ends where disk 1's sectors begin, the ones PROG
        // asks for.
        DiskSpec open = smallDisk("OPEN", {0}, 1, 256);
        open.tracks[0].sectors[0].countField = 0xFFFF;
        DiskSpec behind = smallDisk("", {0}, 4, 256);
        behind.name = {'B', 'E', 'H', 'I', 0xFF, 0xFF, 'N', 'D', 0, 0, 0, 0, 0, 0, 0xA0, 0x02};
        writeSeed(dir + "/crossing.d88", buildImage({open, behind}));

        // Counts of 2 then 1 on every further header: 19 sectors numbered
        // from 17 on, then the first sector a cut reads on that track.
        DiskSpec endless;
        endless.name = {'E', 'N', 'D', 'L', 'E', 'S', 'S'};
        for (int t : {0, 39, 40}) {
            const int wanted = t == 0 ? 2 : 5;
            for (int i = 0; i < 20; ++i) {
                SectorSpec s = sector(t / 2, t % 2, i < 19 ? 17 + i : wanted, 1, sectorPattern(t, i, 16));
                s.countField = static_cast<std::uint16_t>(i == 0 ? 2 : 1);
                endless.tracks[t].sectors.push_back(s);
            }
        }
        writeSeed(dir + "/endless.d88", buildImage({endless}));

        DiskSpec empty = smallDisk("EMPTY", {0}, 4, 256);
        empty.tracks[0].sectors[1].data.clear();
        writeSeed(dir + "/empty-sector.d88", buildImage({empty}));

        const Bytes cut = buildImage({smallDisk("CUTOFF", {0}, 2, 256)});
        writeSeed(dir + "/cut-off.d88", Bytes(cut.begin(), cut.begin() + 0x2B0 + 272 + 16 + 100));

        writeSeed(fsDir + "/n88-2d.d88", buildImage({n88Seed(N88Form::TwoD)}), kMaxFilesSeed);
        writeSeed(fsDir + "/n88-2dd.d88", buildImage({n88Seed(N88Form::TwoDD)}), kMaxFilesSeed);
        writeSeed(fsDir + "/n88-2hd.d88", buildImage({n88Seed(N88Form::TwoHD)}), kMaxFilesSeed);
        writeSeed(fsDir + "/hu-2d.d88", buildImage({huSeed()}), kMaxFilesSeed);
        writeSeed(fsDir + "/hu-2dd.d88", buildImage({huSeed(HuForm::TwoDD)}), kMaxFilesSeed);
        writeSeed(fsDir + "/hu-2hd.d88", buildImage({huSeed(HuForm::TwoHD)}), kMaxFilesSeed);
        writeSeed(fsDir + "/fat12-2dd.d88", buildImage({fat2ddSeed()}), kMaxFilesSeed);
        writeSeed(fsDir + "/fat12-pc98.d88", buildImage({fatPc98Seed()}), kMaxFilesSeed);
        // One-sided: a track per cylinder, at the even track indices only,
        // and in front of the Hu-BASIC disk.
        const DiskSpec fatOneSided = fatOneSidedSeed();
        DiskSpec even = fatOneSided;
        even.tracks.clear();
        for (const auto& [t, track] : fatOneSided.tracks) even.tracks[2 * t] = track;
        writeSeed(fsDir + "/fat12-1s.d88", buildImage({fatOneSided}), kMaxFilesSeed);
        writeSeed(fsDir + "/fat12-1s-even.d88", buildImage({even}), kMaxFilesSeed);
        writeSeed(fsDir + "/two-disks.d88", buildImage({fatOneSided, huSeed()}), kMaxFilesSeed);

        for (const auto& [name, contents] : kDatSeeds) writeSeed(datDir + "/" + name, text(contents));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
