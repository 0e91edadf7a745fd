// Writes one image of each file system the tool reads, for the page's tests
// and for trying d88cut --files: a PC-98 2HD FAT12 disk with a subdirectory,
// a 1.44 MB FAT12 disk, an N88-BASIC 2D disk and a Hu-BASIC disk, each with
// names that need escapes or fold alike. With --bench, the three large
// disks of the file-system benchmark instead.
#include <cstdio>
#include <exception>
#include <string>

#include "FsImageBuilder.h"

using d88test::Bytes;
using d88test::field;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return out;
}

Bytes fat2hd() {
    d88test::FatDisk disk(d88test::FatForm::Pc98TwoHD);
    disk.addFile(-1, field("README", 8), field("TXT", 3), text("A disk made by the project's image builder.\r\n"));
    disk.addFile(-1, field("GAME", 8), field("EXE", 3), pattern(20000, 1));
    // Shift_JIS for a name in kanji, and a half-width katakana name.
    disk.addFile(-1, field(Bytes{0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E}, 8), field("DAT", 3), pattern(3000, 2));
    disk.addFile(-1, field(Bytes{0xB6, 0xC5}, 8), field("TXT", 3), text("kana\r\n"));
    // Greek capital and small alpha, one name once case folded.
    disk.addFile(-1, field(Bytes{0x83, 0x9F}, 8), field("TXT", 3), text("capital alpha\r\n"));
    disk.addFile(-1, field(Bytes{0x83, 0xBF}, 8), field("TXT", 3), text("small alpha\r\n"));
    const int sub = disk.addDirectory(-1, field("SAVE", 8));
    disk.addFile(sub, field("SLOT1", 8), field("SAV", 3), pattern(1500, 3));
    disk.addFile(sub, field("CON", 8), field("", 3), text("a device name\r\n"));
    return d88test::buildImage({disk.build("FAT2HD")});
}

Bytes fat144() {
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    disk.addFile(-1, field("BIG", 8), field("BIN", 3), pattern(1000000, 4));
    disk.addFile(-1, field("NOTE", 8), field("TXT", 3), text("1.44 MB\r\n"));
    return d88test::buildImage({disk.build("FAT144")});
}

Bytes n88() {
    d88test::N88Disk disk;
    Bytes listing = text("10 PRINT \"HELLO\"\r\n");
    listing.push_back(0x1A);
    disk.add(field("HELLO", 6), field("BAS", 3), 0x00, listing);
    disk.add(field(Bytes{0xB9, 0xDE, 0xB0, 0xD1}, 6), field("", 3), 0x80, pattern(256 * 5 + 40, 5));
    disk.add(field("A/B", 6), field("BIN", 3), 0x01, pattern(256 * 9, 6));
    disk.add(field("Data", 6), field("", 3), 0x00, pattern(256 * 2, 7));
    disk.add(field("DATA", 6), field("", 3), 0x00, pattern(256 * 3, 8));
    return d88test::buildImage({disk.build("N88")});
}

Bytes hu() {
    d88test::HuDisk disk;
    disk.add(field("GAME", 13), field("BIN", 3), 0x01, pattern(5000, 9), 0x3000, 0x3010);
    disk.add(field("LOADER", 13), field("BAS", 3), 0x02, pattern(300, 10));
    Bytes note = text("10 CLS\r\n20 END\r\n");
    note.push_back(0x1A);
    disk.add(field("README", 13), field("TXT", 3), 0x04, note);
    return d88test::buildImage({disk.build("HU")});
}

// For the benchmark: a 2HD disk filled with files, a 1.44 MB disk whose
// subdirectory holds 2,000 entries, and 1.44 MB disks of a chain of
// directories, each holding an empty file.
Bytes fat2hdFull() {
    d88test::FatDisk disk(d88test::FatForm::Pc98TwoHD);
    for (int i = 0; i < 100; ++i) {
        disk.addFile(-1, field("FILE" + std::to_string(i), 8), field("BIN", 3), pattern(12 * 1024, static_cast<unsigned>(i)));
    }
    return d88test::buildImage({disk.build("FULL")});
}

Bytes fat2000() {
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    const int dir = disk.addDirectory(-1, field("MANY", 8));
    for (int i = 0; i < 2000; ++i) {
        disk.addFile(dir, field("F" + std::to_string(i), 8), field("TXT", 3), pattern(300, static_cast<unsigned>(i)));
    }
    return d88test::buildImage({disk.build("MANY")});
}

// A chain of levels directories D/D/..., an empty file F in each; past the
// depth where a path grows to PATH_MAX, the system names no more of them.
Bytes fatLevels(int levels) {
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    for (int dir = -1, level = 0; level < levels; ++level) {
        dir = disk.addDirectory(dir, field("D", 8));
        disk.addFile(dir, field("F", 8), field("", 3), {});
    }
    return d88test::buildImage({disk.build("DEEP")});
}

// For the benchmark: 2,500 entries that each record 1.35 MB and hold no
// cluster, the disk on which memory and time must stay bounded by the image.
Bytes fatHollow() { return d88test::buildImage({d88test::hollowFatDisk(2500, 1350000).build("HOLLOW")}); }

}  // namespace

int main(int argc, char** argv) {
    const bool bench = argc == 3 && std::string(argv[1]) == "--bench";
    if (argc != 2 && !bench) {
        std::fprintf(stderr, "Usage: %s [--bench] DIRECTORY\n", argc > 0 ? argv[0] : "d88-fs-images");
        return 1;
    }
    const std::string dir = argv[argc - 1];
    try {
        if (bench) {
            d88test::writeFile(dir + "/fat12-2hd-full.d88", fat2hdFull());
            d88test::writeFile(dir + "/fat12-2000-entries.d88", fat2000());
            d88test::writeFile(dir + "/fat12-hollow.d88", fatHollow());
            for (const int levels : {1000, 2800}) {
                d88test::writeFile(dir + "/fat12-" + std::to_string(levels) + "-levels.d88", fatLevels(levels));
            }
            return 0;
        }
        d88test::writeFile(dir + "/fat12-2hd.d88", fat2hd());
        d88test::writeFile(dir + "/fat12-1440.d88", fat144());
        d88test::writeFile(dir + "/n88-2d.d88", n88());
        d88test::writeFile(dir + "/hu-2d.d88", hu());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-fs-images: %s\n", e.what());
        return 1;
    }
    return 0;
}
