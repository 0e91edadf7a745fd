// Runs the built d88cut --files on disks with a file system made by the
// builder, and checks the lines it prints, the files it writes, the warnings
// of files it could not read whole and how it ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#endif

#include "ByteCompare.h"
#include "FsImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::field;
using d88test::Result;

std::string d88cut() { return d88test::programPath(D88CUT_PATH); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>((i * 131 + seed * 17 + i / 253) & 0xFF);
    return out;
}

class FilesTest : public ::testing::Test {
protected:
    FilesTest() { fs::create_directory(work()); }

    fs::path work() const { return dir.path() / "work"; }
    std::string image() const { return dir.file("image.d88"); }
    void writeImage(const std::vector<d88test::DiskSpec>& disks) {
        d88test::writeFile(image(), d88test::buildImage(disks));
    }
    Result run(const std::vector<std::string>& args) { return d88test::runProgram(d88cut(), args, work(), dir); }

    // Every regular file below the work directory, by its UTF-8 path.
    std::map<std::string, Bytes> written() const {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::recursive_directory_iterator(work())) {
            if (!entry.is_regular_file()) continue;
            // Read by its path itself: on Windows a name in katakana has no
            // form in the ANSI code page.
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), work()).generic_u8string()] =
                Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    void expectWritten(const std::map<std::string, Bytes>& expected) {
        const std::map<std::string, Bytes> files = written();
        std::vector<std::string> names, expectedNames;
        for (const auto& [name, bytes] : files) names.push_back(name);
        for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
        EXPECT_EQ(names, expectedNames);
        for (const auto& [name, bytes] : expected) {
            SCOPED_TRACE(name);
            const auto found = files.find(name);
            if (found != files.end()) {
                EXPECT_TRUE(d88test::sameBytes(found->second, bytes));
            }
        }
    }

    d88test::TempDir dir;
};

std::string announced(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) out += "cutting ... " + path + "\n";
    return out;
}

// One disk of each file system, with names that need escapes, names that
// fold alike (Latin, Greek, Cyrillic), katakana, a Shift_JIS name and subdirectories.
TEST_F(FilesTest, WritesEveryFileOfEachFileSystem) {
    struct Case {
        const char* what;
        std::function<d88test::DiskSpec(std::map<std::string, Bytes>&, std::vector<std::string>&)> make;
    };
    const Case cases[] = {
        {"FAT12 2HD",
         [](std::map<std::string, Bytes>& files, std::vector<std::string>& order) {
             d88test::FatDisk disk(d88test::FatForm::Pc98TwoHD);
             const auto add = [&](int parent, const Bytes& name, const char* ext, const Bytes& content,
                                  const std::string& path) {
                 disk.addFile(parent, field(name, 8), field(ext, 3), content);
                 files[path] = content;
                 order.push_back(path);
             };
             add(-1, text("README"), "TXT", text("hello\r\n"), "README.TXT");
             add(-1, Bytes{0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E}, "DAT", pattern(3000, 1), u8"\u30C7\u30FC\u30BF.DAT");
             add(-1, text("read"), "ME", pattern(10, 2), "read.ME");
             add(-1, text("READ"), "ME", pattern(11, 3), "READ~2.ME");
             // Greek and Cyrillic capitals and small letters, one name to
             // Windows' file systems: Shift_JIS for U+0391, U+03B1, U+0410, U+0430.
             add(-1, Bytes{0x83, 0x9F}, "TXT", pattern(12, 13), "\xCE\x91.TXT");
             add(-1, Bytes{0x83, 0xBF}, "TXT", pattern(13, 14), "\xCE\xB1~2.TXT");
             add(-1, Bytes{0x84, 0x40}, "", pattern(14, 15), "\xD0\x90");
             add(-1, Bytes{0x84, 0x70}, "", pattern(15, 16), "\xD0\xB0~2");
             const int save = disk.addDirectory(-1, field("SAVE", 8));
             add(save, text("SLOT1"), "SAV", pattern(2500, 4), "SAVE/SLOT1.SAV");
             const int deep = disk.addDirectory(save, field("OLD", 8));
             add(deep, text("AUX"), "", pattern(5, 5), "SAVE/OLD/_AUX");
             disk.addDirectory(-1, field("EMPTY", 8));
             return disk.build();
         }},
        {"N88-BASIC 2D",
         [](std::map<std::string, Bytes>& files, std::vector<std::string>& order) {
             d88test::N88Disk disk;
             const auto add = [&](const Bytes& name, const char* ext, unsigned char attributes, const Bytes& content,
                                  const std::string& path) {
                 disk.add(field(name, 6), field(ext, 3), attributes, content);
                 // The file is the whole sectors its chain uses.
                 Bytes whole = content;
                 whole.resize((content.size() + 255) / 256 * 256, 0);
                 files[path] = whole;
                 order.push_back(path);
             };
             add(Bytes{0xB9, 0xDE, 0xB0, 0xD1}, "", 0x80, pattern(256 * 5 + 40, 6), u8"\uFF79\uFF9E\uFF70\uFF91");
             add(text("../X"), "BIN", 0x01, pattern(256 * 9, 7), "..%2FX.BIN");
             add(text("a:b*"), "", 0x00, pattern(256, 8), "a%3Ab%2A");
             add(text("Data"), "", 0x00, pattern(256 * 2, 9), "Data");
             add(text("DATA"), "", 0x00, pattern(256 * 3, 10), "DATA~2");
             return disk.build();
         }},
        {"Hu-BASIC 2D",
         [](std::map<std::string, Bytes>& files, std::vector<std::string>& order) {
             d88test::HuDisk disk;
             disk.add(field("GAME", 13), field("BIN", 3), 0x01, pattern(5000, 11), 0x3000, 0x3010);
             files["GAME.BIN"] = pattern(5000, 11);
             Bytes note = text("10 CLS\r\n");
             const Bytes noteText = note;
             note.push_back(0x1A);
             disk.add(field("NOTE", 13), field("TXT", 3), 0x04, note);
             files["NOTE.TXT"] = noteText;
             order = {"GAME.BIN", "NOTE.TXT"};
             return disk.build();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::create_directory(work());
        std::map<std::string, Bytes> files;
        std::vector<std::string> order;
        d88test::DiskSpec disk = c.make(files, order);
        d88test::scrambleSectors(disk);
        writeImage({disk});
        const Result result = run({"--files", image()});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, announced(order));
        expectWritten(files);
        if (std::string(c.what) == "FAT12 2HD") {
            EXPECT_TRUE(fs::is_directory(work() / "EMPTY"));
        }
    }
}

TEST_F(FilesTest, DiskNumberChoosesTheDisk) {
    d88test::N88Disk n88;
    n88.add(field("ONE", 6), field("", 3), 0x00, pattern(256, 12));
    writeImage({d88test::standardDisk(), n88.build()});
    const std::string shown = image();

    const Result none = run({"--files", image()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "d88cut: " + shown + ": disk 0 holds no file system d88cut knows; d88info " + shown +
                            " shows what it holds\n");
    EXPECT_TRUE(written().empty());

    // Any number of one or two digits past the image's disks, past the 64
    // an image can hold too, with the files or the cuts.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--files", "--disk", "2", image()}, {"--files", "--disk", "64", image()},
          {"--disk", "99", image()}}) {
        SCOPED_TRACE(args[args.size() - 2]);
        const Result missing = run(args);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "d88cut: " + shown + ": there is no disk " + args[args.size() - 2] +
                                   ": the image holds 2\n");
        EXPECT_EQ(missing.out, "");
    }

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--disk", image()}, {"--disk", "x", image()}, {"--disk", "100", image()},
          {"--disk", "-1", image()}, {"--disk", "", image()}, {"--files", image(), image()}}) {
        SCOPED_TRACE(bad[1]);
        const Result usage = run(bad);
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(usage.err, "Usage: " + d88cut() + " [d88file]\n");
    }

    // The options in either order; --files may be given again.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--disk", "1", "--files", "--", image()}, {"--files", "--disk", "1", "--files", image()}}) {
        SCOPED_TRACE(args[0]);
        const Result second = run(args);
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.out, "cutting ... ONE\n");
        expectWritten({{"ONE", pattern(256, 12)}});
    }
}

// Damaged structures: each file that cannot be read whole says why, is
// written as far as its format allows, and the others are still written.
TEST_F(FilesTest, DamagedFilesAreWrittenAsFarAsTheyGoAndSaySo) {
    struct Case {
        const char* what;
        std::function<d88test::DiskSpec()> make;
        std::string warning;
        Bytes bent;  // what the damaged file holds
    };
    const Bytes three = pattern(3 * 1024, 13);
    Bytes firstCluster(three.begin(), three.begin() + 1024);
    Bytes zeroFilled = firstCluster;
    zeroFilled.resize(3 * 1024, 0);
    const Bytes loop = pattern(256 * 24, 14);
    const Case cases[] = {
        {"FAT12 chain runs into a free cluster",
         [&] {
             d88test::FatDisk d(d88test::FatForm::Pc98TwoHD);
             const int f = d.addFile(-1, field("BENT", 8), field("", 3), three);
             d.addFile(-1, field("GOOD", 8), field("", 3), pattern(100, 15));
             d.setFat(d.files()[static_cast<std::size_t>(f)].clusters[0], 900);
             return d.build();
         },
         "d88cut: BENT: only 1024 of 3072 bytes could be read; the rest is zero\n", zeroFilled},
        {"FAT12 size past the disk",
         [&] {
             d88test::FatDisk d(d88test::FatForm::Pc98TwoHD);
             const int f = d.addFile(-1, field("BENT", 8), field("", 3), three);
             d.addFile(-1, field("GOOD", 8), field("", 3), pattern(100, 15));
             const d88test::EntryPlace at = d.files()[static_cast<std::size_t>(f)].entry;
             d88test::putLe32(d.sectorOf(at), at.offset + 0x1C, 0xFFFFFFFFu);
             return d.build();
         },
         "d88cut: BENT: only 3072 of 4294967295 bytes could be read; its size is past the disk, so the file ends "
         "there\n",
         three},
        {"FAT12 entry starting past the clusters",
         [&] {
             d88test::FatDisk d(d88test::FatForm::Pc98TwoHD);
             const int f = d.addFile(-1, field("BENT", 8), field("", 3), three);
             d.addFile(-1, field("GOOD", 8), field("", 3), pattern(100, 15));
             const d88test::EntryPlace at = d.files()[static_cast<std::size_t>(f)].entry;
             d88test::putLe16(d.sectorOf(at), at.offset + 0x1A, 3000);
             return d.build();
         },
         "d88cut: BENT: only 0 of 3072 bytes could be read; the rest is zero\n", Bytes(3 * 1024, 0)},
        {"N88-BASIC chain loops",
         [&] {
             d88test::N88Disk d;
             d.add(field("BENT", 6), field("", 3), 0x00, loop);  // clusters 0, 1, 2
             d.add(field("GOOD", 6), field("", 3), 0x00, pattern(100, 15));
             d.setFat(2, 0);
             return d.build();
         },
         "d88cut: BENT: only 6144 bytes could be read (its chain loops back on itself), so the file ends there\n",
         loop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::create_directory(work());
        writeImage({c.make()});
        const Result result = run({"--files", image()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.warning);
        EXPECT_EQ(result.out, "cutting ... BENT\ncutting ... GOOD\n");
        Bytes good = pattern(100, 15);
        if (std::string(c.what).find("N88") != std::string::npos) good.resize(256, 0);
        expectWritten({{"BENT", c.bent}, {"GOOD", good}});
    }
}

// A listing that stops short: the files listed are written, then one line
// says where it stopped, in d88info's words, and the command fails.
TEST_F(FilesTest, ListingThatStopsShortSaysWhereAndFails) {
    struct Case {
        const char* what;
        std::function<d88test::DiskSpec()> make;
        std::vector<std::pair<std::string, Bytes>> listed;  // the files written, in listing order
        std::string stop;
    };
    std::vector<std::pair<std::string, Bytes>> lastFour, firstCluster, wholeLoop;
    for (int i = 16; i < 20; ++i) lastFour.emplace_back("F" + std::to_string(i), pattern(256, static_cast<unsigned>(i)));
    for (int i = 0; i < 40; ++i) {
        if (i < 30) firstCluster.emplace_back("SUB/F" + std::to_string(i), Bytes{});
        wholeLoop.emplace_back("SUB/F" + std::to_string(i), Bytes{});
    }
    const auto subdirectory = [](bool loops) {
        d88test::FatDisk d(d88test::FatForm::TwoDD9);
        const int sub = d.addDirectory(-1, field("SUB", 8));
        for (int i = 0; i < 40; ++i) d.addFile(sub, field("F" + std::to_string(i), 8), field("", 3), {});
        const auto& clusters = d.files()[static_cast<std::size_t>(sub)].clusters;  // 42 entries: 2 clusters
        if (loops) {
            d.setFat(clusters[1], static_cast<unsigned>(clusters[0]));
        } else {
            d.setFat(clusters[0], 700);  // a free cluster
        }
        return d.build();
    };
    const Case cases[] = {
        {"N88-BASIC directory sector missing",
         [] {
             d88test::N88Disk d;
             for (int i = 0; i < 20; ++i) {
                 d.add(field("F" + std::to_string(i), 6), field("", 3), 0x00, pattern(256, static_cast<unsigned>(i)));
             }
             d88test::DiskSpec built = d.build();
             auto& system = built.tracks[37].sectors;
             system.erase(system.begin());  // sector 1: the first 16 entries
             return built;
         },
         lastFour, "the listing stops at directory sector track 37 C 18 H 1 R 1 N 1 (sector not found)"},
        {"FAT12 subdirectory chain runs into a free cluster", [&] { return subdirectory(false); }, firstCluster,
         "the listing stops where the chain of directory SUB breaks off"},
        {"FAT12 subdirectory chain loops", [&] { return subdirectory(true); }, wholeLoop,
         "the listing stops where the chain of directory SUB breaks off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::create_directory(work());
        writeImage({c.make()});
        const Result result = run({"--files", image()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "d88cut: " + image() + ": disk 0: " + c.stop + "\n");
        std::vector<std::string> order;
        for (const auto& [path, bytes] : c.listed) order.push_back(path);
        EXPECT_EQ(result.out, announced(order));
        expectWritten(std::map<std::string, Bytes>(c.listed.begin(), c.listed.end()));
#ifdef D88INFO_PATH
        // d88info says it in the same words.
        const Result info = d88test::runProgram(d88test::programPath(D88INFO_PATH), {image()}, work(), dir);
        EXPECT_NE(info.out.find("; " + c.stop + "\n"), std::string::npos) << info.out;
#endif
    }
}

// A file of the disk that would land on the image being read, under its
// own name or a hard link to it, is refused; the other files are written.
TEST_F(FilesTest, NeverWritesOverTheImageBeingRead) {
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    disk.addFile(-1, field("IMG", 8), field("D88", 3), text("small"));
    disk.addFile(-1, field("OTHER", 8), field("TXT", 3), pattern(700, 18));
    const Bytes bytes = d88test::buildImage({disk.build()});
    const fs::path inWork = work() / "IMG.D88";
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "a hard link" : "the image's name");
        fs::remove_all(work());
        fs::create_directory(work());
        if (hardLink) {
            d88test::writeFile(image(), bytes);
            fs::create_hard_link(image(), inWork);
        } else {
            d88test::writeFile(inWork.string(), bytes);
        }
        const Result result = run({"--files", hardLink ? image() : "IMG.D88"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "cutting ... IMG.D88\ncutting ... OTHER.TXT\n");
        EXPECT_EQ(result.err, "d88cut: IMG.D88: is the image being read\n");
        expectWritten({{"IMG.D88", bytes}, {"OTHER.TXT", pattern(700, 18)}});
    }
}

// A file's last sector whose data is shorter than its size code, but holds
// every byte the file still needs: the file is whole, written as stored.
TEST_F(FilesTest, AShortLastSectorThatHoldsTheFilesBytesLeavesItWhole) {
    d88test::HuDisk d;
    const Bytes content = pattern(300, 16);  // 44 bytes in its second sector
    d.add(field("PART", 13), field("BIN", 3), 0x01, content);
    d88test::DiskSpec built = d.build();
    const int last = d88test::HuDisk::clusterSector(d.files()[0].clusters[0]) + 1;
    built.tracks.at(d.disk.trackOf(last)).sectors.at(static_cast<std::size_t>(d.disk.recordOf(last) - 1)).data.resize(44);
    writeImage({built});
    const Result result = run({"--files", image()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "cutting ... PART.BIN\n");
    expectWritten({{"PART.BIN", content}});
}

TEST_F(FilesTest, NeverWritesThroughALinkInTheCurrentDirectory) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    const int save = disk.addDirectory(-1, field("SAVE", 8));
    disk.addFile(save, field("SLOT1", 8), field("SAV", 3), pattern(700, 16));
    disk.addFile(-1, field("TOP", 8), field("", 3), pattern(70, 17));
    writeImage({disk.build()});
    const fs::path outside = dir.path() / "outside";
    fs::create_directory(outside);
    fs::create_directory_symlink(outside, work() / "SAVE");
    const Result result = run({"--files", image()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "d88cut: SAVE: cannot make the directory SAVE: something else stands there\n"
              "d88cut: SAVE/SLOT1.SAV: cannot make the directory SAVE: something else stands there\n");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile((work() / "TOP").string()), pattern(70, 17)));
#endif
}

// A chain of directories D/D/..., depth of them, each level from the root
// down holding a file F of a few bytes, some empty. At odd levels the file's
// entry comes after the subdirectory's, so that the files' listing climbs
// back up the chain as well as down.
struct Chain {
    d88test::DiskSpec disk;
    std::vector<std::string> directories;  // from the top down
    std::vector<std::string> files;        // in listing order
    std::map<std::string, Bytes> contents;
};

Chain deepChain(int depth, const Bytes& name, const char* extension) {
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    Chain chain;
    std::vector<std::string> levelPaths = {""};  // the directory of each level, "" for the root
    std::vector<std::vector<std::string>> after(static_cast<std::size_t>(depth) + 1);
    for (int level = 0, dir = -1; level <= depth; ++level) {
        const std::string& here = levelPaths.back();
        const std::string file = here.empty() ? "F" : here + "/F";
        const Bytes content = pattern(static_cast<std::size_t>(level % 5), static_cast<unsigned>(level));
        chain.contents[file] = content;
        const bool fileFirst = level % 2 == 0 || level == depth;
        if (fileFirst) disk.addFile(dir, field("F", 8), field("", 3), content);
        if (level < depth) {
            const int sub = disk.addDirectory(dir, field(name, 8), field(extension, 3));
            const std::string shown = std::string(name.begin(), name.end()) + (*extension ? "." : "") + extension;
            levelPaths.push_back(here.empty() ? shown : here + "/" + shown);
            chain.directories.push_back(levelPaths.back());
            if (!fileFirst) disk.addFile(dir, field("F", 8), field("", 3), content);
            dir = sub;
        }
        after[static_cast<std::size_t>(level)] = {fileFirst ? "" : file};
        if (fileFirst) chain.files.push_back(file);
    }
    // The files listed after their level's subtree come as the listing climbs back.
    for (int level = depth; level >= 0; --level) {
        const std::string& file = after[static_cast<std::size_t>(level)][0];
        if (!file.empty()) chain.files.push_back(file);
    }
    chain.disk = disk.build();
    return chain;
}

TEST_F(FilesTest, EveryFileOfADeepTreeLands) {
    // Deep enough that most levels' handles go and are opened again, and
    // shallow enough that the test reads every file back within MAX_PATH.
    const Chain chain = deepChain(100, text("D"), "");
    writeImage({chain.disk});
    const Result result = run({"--files", image()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, announced(chain.files));
    expectWritten(chain.contents);
}

// A link, or a file, planted halfway down a tree that stands already:
// nothing goes through it or replaces it, and every level above it is
// written.
TEST_F(FilesTest, NeverWritesThroughALinkOrOverAFileDeepInTheTree) {
    constexpr int kDepth = 40, kPlanted = 20;
    const Chain chain = deepChain(kDepth, text("D"), "");
    writeImage({chain.disk});
    const std::string planted = chain.directories[kPlanted - 1];
    const fs::path outside = dir.path() / "outside";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::function<bool(const fs::path&)> stands;  // whether it is still there as planted
    };
    const Bytes note = text("planted");
    const std::vector<Case> cases = {
#ifndef _WIN32
        {"a link to a directory outside",
         [&](const fs::path& at) { fs::create_directory_symlink(outside, at); },
         [&](const fs::path& at) { return fs::is_symlink(at) && fs::read_symlink(at) == outside; }},
#endif
        {"a file", [&](const fs::path& at) { d88test::writeFile(at.string(), note); },
         [&](const fs::path& at) { return fs::is_regular_file(at) && d88test::readFile(at.string()) == note; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::remove_all(outside);
        fs::create_directories(work() / chain.directories[kPlanted - 2]);
        fs::create_directory(outside);
        c.plant(work() / planted);

        const Result result = run({"--files", image()});
        EXPECT_EQ(result.status, 1);
        const std::string refused = ": cannot make the directory " + planted + ": something else stands there\n";
        std::string err;
        for (int level = kPlanted; level <= kDepth; ++level) {
            err += "d88cut: " + chain.directories[static_cast<std::size_t>(level - 1)] + refused;
        }
        std::map<std::string, Bytes> landed;
        for (const std::string& file : chain.files) {
            if (file.rfind(planted + "/", 0) == 0) {
                err += "d88cut: " + file + refused;
            } else {
                landed[file] = chain.contents.at(file);
            }
        }
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.out, announced(chain.files));
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_TRUE(c.stands(work() / planted));
        std::map<std::string, Bytes> files = written();
        files.erase(planted);
        EXPECT_EQ(files, landed);
    }
}

#if defined(PATH_MAX) && !defined(_WIN32)
// The names in the directory path from the current one, looked at without
// building longer paths.
std::set<std::string> namesIn(const std::string& path) {
    std::set<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    EXPECT_NE(dir, nullptr) << path.size() << " bytes";
    while (dir != nullptr) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    if (dir != nullptr) ::closedir(dir);
    return names;
}

// Past PATH_MAX bytes the system names no directory and no file: each that
// would lie there fails in the system's words, the others are written.
TEST_F(FilesTest, APathLongerThanTheSystemTakesFailsAlone) {
    // 13 bytes a level: the directories past level 315 lie too deep.
    const Chain chain = deepChain(PATH_MAX / 13 + 5, text("DDDDDDDD"), "DDD");
    writeImage({chain.disk});
    const Result result = run({"--files", image()});
    EXPECT_EQ(result.status, 1);

    const std::string tooLong = std::generic_category().message(ENAMETOOLONG);
    std::string first;  // the first directory too deep
    std::string err;
    for (const std::string& directory : chain.directories) {
        if (first.empty() && directory.size() >= PATH_MAX) first = directory;
        if (!first.empty()) err += "d88cut: " + directory + ": cannot make the directory " + first + ": " + tooLong + "\n";
    }
    ASSERT_FALSE(first.empty());
    std::vector<std::string> landed;
    for (const std::string& file : chain.files) {
        if (file.rfind(first + "/", 0) == 0) {
            err += "d88cut: " + file + ": cannot make the directory " + first + ": " + tooLong + "\n";
        } else if (file.size() >= PATH_MAX) {
            err += "d88cut: " + file + ": cannot create a temporary file beside it: " + tooLong + "\n";
        } else {
            landed.push_back(file);
        }
    }
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, announced(chain.files));

    // Read by their names from the work directory: from anywhere else the
    // deepest are out of reach.
    const fs::path previous = fs::current_path();
    fs::current_path(work());
    for (const std::string& file : landed) {
        SCOPED_TRACE(file.size());
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(file), chain.contents.at(file)));
    }
    // The deepest directory made holds nothing: neither its file, too deep,
    // nor a temporary of it, nor the directory below.
    const std::string deepest = first.substr(0, first.rfind('/'));
    EXPECT_EQ(namesIn(deepest), std::set<std::string>{});
    EXPECT_EQ(namesIn(deepest.substr(0, deepest.rfind('/'))), (std::set<std::string>{"F", "DDDDDDDD.DDD"}));
    fs::current_path(previous);
}
#endif

}  // namespace
