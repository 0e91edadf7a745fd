// The file-system layer over the reader, against disks the builder made:
// every expectation comes from the builder's record of what it put where.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ByteCompare.h"
#include "D88Layout.h"
#include "DiskImageReader.h"
#include "Fat12Layout.h"
#include "FileSystem.h"
#include "FsImageBuilder.h"
#include "MemoryDevice.h"
#include "MemorySource.h"
#include "OutputName.h"
#include "ReaderDevice.h"
#include "TempDir.h"
#include "Volume.h"

namespace d88 {
// Addresses compare and print field by field in the expectations.
inline bool operator==(const SectorAddress& a, const SectorAddress& b) {
    // All five fields take part, so a sector found under the right R but on another track or with
    // another size code compares unequal. The operator sits in namespace d88 because
    // argument-dependent lookup from inside std::vector's own comparison and gtest's macros would
    // not find one declared in the test's namespace.
    return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}
// gtest finds this by argument-dependent lookup when an expectation fails. Without it, a mismatch
// between two address lists would print as raw object bytes and not as the track, C, H, R and N to
// look for.
inline std::ostream& operator<<(std::ostream& out, const SectorAddress& a) {
    return out << "track " << a.track << " C " << a.c << " H " << a.h << " R " << a.r << " N " << a.n;
}
}  // namespace d88

using d88fs::ChainEnd;
using d88fs::FileStatus;
using d88fs::FileStop;
using d88fs::FileType;
using d88test::Bytes;
using d88test::field;

namespace {

// A disk built and opened through a memory source, its first disk selected.
class Mounted {
public:
    // The image is built first, the source from the image's data pointer and the reader from the
    // source, so each step needs the one before it complete. The spec is only read, which lets a
    // test keep it and compare the listing with it afterwards.
    explicit Mounted(const d88test::DiskSpec& disk)
        : image_(d88test::buildImage({disk})), source_(image_.data(), image_.size()), reader_(source_) {
        // The image is built from a single disk, so index 0 is the one to select. Selecting it
        // here means a test can hand reader() straight to detect, listFiles or readFile.
        reader_.selectDisk(0);
    }
    d88::DiskImageReader& reader() { return reader_; }

private:
    // Members are initialised in the order they are declared, whatever the constructor's list
    // says, and destroyed in reverse. Moving image_ below source_ would take data() from a vector
    // not yet constructed, and moving source_ below reader_ would hand the reader a source that
    // does not exist yet.
    Bytes image_;
    d88::MemorySource source_;
    d88::DiskImageReader reader_;
};

// One byte for each char, with no terminator and no change of encoding, so a 0x1A inside the
// string arrives as the end-of-text mark. A literal holding a zero byte would be cut there, when
// it is turned into the std::string.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A linear congruential generator fills the bytes, so the same size and seed give the same content
// in every run, and a shorter pattern is the start of a longer one with the same seed. Since the
// content varies along its length, sectors read in the wrong order or read twice show up in the
// comparison.
Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    // The multiplication spreads neighbouring seeds such as 1, 2 and 3 far apart. It is unsigned,
    // so overflow wraps modulo 2^32 and is well defined.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : out) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator are poor: with an odd
        // multiplier and an odd increment, the lowest bit merely alternates between 0 and 1.
        b = static_cast<unsigned char>(state >> 24);
    }
    return out;
}

// A disk as built, or with every track's sectors out of order.
d88test::DiskSpec arranged(d88test::DiskSpec disk, bool scrambled) {
    // The disk is taken by value, so the scrambling works on a copy. Callers pass a fresh build or
    // a shared spec for each of the two rounds, and the ordered round is not affected by the
    // scrambled one.
    if (scrambled) d88test::scrambleSectors(disk);
    return disk;
}

// The addresses of logical sectors of a builder's disk.
std::vector<d88::SectorAddress> addresses(const d88test::LogicalDisk& disk, const std::vector<int>& logicals) {
    // Turns the builder's logical numbers into the addresses the listing should report, in the
    // order given, since a chain's order is part of what is compared. With two heads, track 37
    // becomes C 18, H 1; with one head, C equals the track and H is 0.
    std::vector<d88::SectorAddress> out;
    const auto& g = disk.geometry();
    // N is the size code of a sector of 128 << N bytes, so the loop stops at 1 for 256 bytes, 2
    // for 512 and 3 for 1,024.
    int n = 0;
    while ((128 << n) < g.sectorSize) ++n;
    for (int l : logicals) {
        // The division assumes tracks numbered cylinder * heads + head with no gaps. The one-sided
        // disk kept at even tracks breaks that assumption, and its test checks the track against C
        // directly instead.
        const int track = disk.trackOf(l);
        out.push_back({track, track / g.heads, track % g.heads, disk.recordOf(l), n});
    }
    return out;
}

// Keeps the address of each reference and drops its index. The address is the same whether or not
// the sectors are scrambled, while the index is not, so the two are compared separately.
std::vector<d88::SectorAddress> listed(const std::vector<d88fs::SectorRef>& refs) {
    std::vector<d88::SectorAddress> out;
    for (const auto& r : refs) out.push_back(r.address);
    return out;
}

// The place of each listed sector in its track's file order, as the disk
// was built.
std::vector<int> placesIn(const d88test::DiskSpec& disk, const std::vector<d88fs::SectorRef>& refs) {
    // Finds each sector's position from the spec that was mounted, which must be the arranged one
    // and not the builder's ordered original. A sector that is not on its track gives -1; a track
    // that is not on the disk makes at() throw, which fails the test.
    std::vector<int> out;
    for (const auto& ref : refs) {
        const auto& sectors = disk.tracks.at(ref.address.track).sectors;
        int place = -1;
        // The search ends at the first match, so of several sectors with the same C, H and R the
        // earliest in file order is reported.
        for (std::size_t i = 0; i < sectors.size() && place < 0; ++i) {
            if (sectors[i].r == ref.address.r && sectors[i].c == ref.address.c && sectors[i].h == ref.address.h) {
                place = static_cast<int>(i);
            }
        }
        out.push_back(place);
    }
    return out;
}

// Pairs with placesIn: the listing's own idea of where each sector lies in its track, in the same
// order as the references, so that the two vectors compare element by element.
std::vector<int> indexes(const std::vector<d88fs::SectorRef>& refs) {
    std::vector<int> out;
    for (const auto& ref : refs) out.push_back(ref.index);
    return out;
}

// The logical sectors of a chain of clusters, the last one as far as used.
std::vector<int> chainLogicals(const std::vector<int>& clusters, int perCluster, int lastUsed,
                               const std::function<int(int)>& first) {
    // The callback gives a cluster's first logical sector, which keeps this independent of the
    // format. With 8 sectors to a cluster, clusters 5 and 9 starting at sectors 40 and 72, and 3
    // sectors used in the last, the result is 40 to 47 and then 72 to 74. An empty chain gives an
    // empty list.
    std::vector<int> out;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        // Only the final cluster may be partly used; the ones before it must be full, or the bytes
        // of the file would have holes. Passing perCluster as lastUsed gives the whole allocation
        // instead.
        const int count = i + 1 == clusters.size() ? lastUsed : perCluster;
        for (int s = 0; s < count; ++s) out.push_back(first(clusters[i]) + s);
    }
    return out;
}

// ---------------------------------------------------------------------------
// N88-BASIC

struct N88Case {
    const char* label;
    d88test::N88Form form;
    // The cluster size is in bytes and the sectors are 256 bytes, so 2,048, 4,096 and 6,656 stand
    // for 8, 16 and 26 sectors to a cluster. On 2HD that is a whole track.
    int cylinders, sectorsPerTrack, clusterSize;
};

// Holds no state. It exists so that TEST_P and the instantiation below can meet under one name,
// and each case builds its own disks.
class N88Forms : public ::testing::TestWithParam<N88Case> {};

// Files of several sizes (one sector, a partly used cluster, exactly one
// cluster, a chain over scattered clusters), all three types, read back as
// the whole sectors their chains use, with the end-of-text mark kept.
TEST_P(N88Forms, ListsAndReadsEveryFile) {
    const N88Case& c = GetParam();
    d88test::N88Disk disk(c.form);
    // The file sizes below are derived from this and not written as fixed numbers, so that
    // "exactly one cluster" and "one sector into the third cluster" hold on all three forms.
    const int per = disk.sectorsPerCluster();
    Bytes asciiText = text("10 PRINT \"HELLO\"\r\n");
    asciiText.push_back(0x1A);
    disk.add(text("HELLO"), text("BAS"), 0x00, asciiText);
    // 785 bytes need 4 sectors, which leaves a cluster partly used on every form. The directory
    // holds no byte count, so the file reads back as 4 whole sectors and not as 785 bytes.
    disk.add(text("PROG"), text(""), 0x80, pattern(256 * 3 + 17, 1));
    // A full cluster is the edge case for the end code, whose count must come out as the whole
    // cluster and not as zero. The attribute byte joins 0x01 for binary with 0x10, which the
    // listing must report as read-only.
    disk.add(text("CODE"), text("BIN"), 0x01 | 0x10, pattern(256 * static_cast<std::size_t>(per), 2));
    // The chain goes from the last cluster down to 5 and up again, 159, 5, 157 on a 2D disk. A
    // reader that took clusters in ascending or consecutive order would return the wrong bytes.
    const std::vector<int> scattered = {disk.clusterCount() - 1, 5, disk.clusterCount() - 3};
    // One sector more than two clusters: the third cluster holds a single used sector, so both the
    // full clusters and the smallest possible end count occur in one chain.
    disk.add(text("FRAG"), text("DAT"), 0x00, pattern(256 * static_cast<std::size_t>(2 * per + 1), 3), scattered, 0xEE);

    // The files are the same in both rounds, and so are names, clusters and addresses; only the
    // sectors' places within their tracks move. A reader that relied on position and not on the
    // sector's ID would pass the first round and fail the second.
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        const d88test::DiskSpec built = arranged(disk.build(), scrambled);
        Mounted m(built);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "n88_basic");
        EXPECT_EQ(listing.status, d88fs::ListStatus::Whole);
        EXPECT_EQ(listing.geometry.cylinders, c.cylinders);
        EXPECT_EQ(listing.geometry.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(listing.clusterSize, c.clusterSize);
        EXPECT_EQ(listing.clusterCount, disk.clusterCount());
        // This one is an ASSERT because the loop and the type checks after it index the entries by
        // the builder's file numbers, which would run past a shorter list.
        ASSERT_EQ(listing.entries.size(), disk.files().size());

        // The count starts with what is taken before any file is added. On 2HD one cluster more
        // counts as used although no file and no system area has it; its sectors are expected
        // further down as the unowned ones.
        int usedClusters = static_cast<int>(disk.systemClusters().size()) + (c.form == d88test::N88Form::TwoHD ? 1 : 0);
        for (std::size_t i = 0; i < disk.files().size(); ++i) {
            const d88test::PlacedFile& placed = disk.files()[i];
            const d88fs::Entry& e = listing.entries[i];
            SCOPED_TRACE(std::string(placed.name.begin(), placed.name.end()));
            EXPECT_EQ(e.name, placed.name);
            EXPECT_EQ(e.extension, placed.extension);
            // The format records no length in bytes, and the listing says so with -1. The end of
            // the file comes from the sector count in its chain's end code.
            EXPECT_EQ(e.size, -1);
            EXPECT_EQ(e.clusters, placed.clusters);
            EXPECT_EQ(e.chainEnd, ChainEnd::EndCode);
            // The sectors the builder stored less those of the full clusters before the last. FRAG
            // on a 2D disk has 17 sectors in 3 clusters, so 17 - 2 * 8 leaves 1. The division is
            // exact because the expected bytes are whole 256-byte sectors.
            const int lastUsed = static_cast<int>(placed.expected.size() / 256) - (static_cast<int>(placed.clusters.size()) - 1) * per;
            EXPECT_EQ(e.lastClusterSectors, lastUsed);
            // The entry lists only the sectors in use, so the unused tail of the last cluster must
            // be missing from it. FAT12 entries differ here: they list every sector of their
            // clusters and leave the trimming to the size.
            const auto logicals = chainLogicals(placed.clusters, per, lastUsed, [&](int k) { return disk.clusterSector(k); });
            EXPECT_EQ(listed(e.sectors), addresses(disk.disk, logicals));
            // In the ordered round a record's place is easy to get right by luck, since it is just
            // the record number less one. The scrambled round shows that the index really is the
            // place where the sector lies in the file.
            EXPECT_EQ(indexes(e.sectors), placesIn(built, e.sectors));
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, placed.expected));
            usedClusters += static_cast<int>(placed.clusters.size());
        }
        EXPECT_EQ(listing.entries[0].type, FileType::Ascii);
        EXPECT_EQ(listing.entries[1].type, FileType::Basic);
        EXPECT_EQ(listing.entries[2].type, FileType::Binary);
        EXPECT_TRUE(listing.entries[2].readOnly);
        EXPECT_FALSE(listing.entries[1].readOnly);
        EXPECT_EQ(listing.clustersUsed, usedClusters);
        EXPECT_EQ(listing.clustersFree, disk.clusterCount() - usedClusters);
        // Free space is given as whole clusters, so the sectors and the cluster count must agree
        // exactly. Unused sectors at the end of a file's last cluster are not free.
        EXPECT_EQ(static_cast<int>(listing.freeSectors.size()), listing.clustersFree * per);
        // The counterpart of the extra cluster added to usedClusters: on 2HD exactly one cluster's
        // sectors have no owner, and on the other two forms there are none.
        EXPECT_TRUE(listing.unownedSectors.size() == (c.form == d88test::N88Form::TwoHD ? static_cast<std::size_t>(per) : 0u));

        // The system track's areas: directory, ID and FAT where the builder put them.
        ASSERT_GE(listing.areas.size(), 3u);
        EXPECT_EQ(listing.areas[0].kind, d88fs::AreaKind::Directory);
        // Comparing only the first sector pins down where the directory begins, on the system
        // track of the form at hand, without repeating its length.
        EXPECT_EQ(listing.areas[0].sectors.front().address, addresses(disk.disk, {disk.systemSector(1)}).front());
        EXPECT_EQ(listing.areas[1].kind, d88fs::AreaKind::Id);
        EXPECT_EQ(listing.areas[2].kind, d88fs::AreaKind::Fat);
        EXPECT_EQ(listing.areas[2].sectors.size(), 3u);
    }
}

// The lambda turns the label into the test's name suffix, N88_2D and so on. gtest accepts only
// letters, digits and underscores there and wants each suffix to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Forms, N88Forms,
                         ::testing::Values(N88Case{"2D", d88test::N88Form::TwoD, 40, 16, 2048},
                                           N88Case{"2DD", d88test::N88Form::TwoDD, 80, 16, 4096},
                                           N88Case{"2HD", d88test::N88Form::TwoHD, 77, 26, 6656}),
                         [](const auto& p) { return std::string("N88_") + p.param.label; });

// ---------------------------------------------------------------------------
// Hu-BASIC

TEST(HuBasic, ListsAndReadsEveryFile) {
    d88test::HuDisk disk;
    // 5,000 bytes cross one 4,096-byte cluster, so the file tests both a link and a partly used
    // last cluster. The two addresses differ, so a reader that swapped load and execution address
    // would be noticed.
    disk.add(text("GAME"), text("BIN"), 0x01, pattern(5000, 4), 0x3000, 0x3010);
    // In the attribute byte 0x02 marks a BASIC program and 0x40 makes it read-only; LONG below
    // carries 0x10, which must come out as hidden. The type has to be found with such flags set
    // beside it.
    disk.add(text("LOADER"), text("BAS"), 0x02 | 0x40, pattern(300, 5));
    Bytes listing1 = text("10 CLS\r\n20 END\r\n");
    listing1.push_back(0x1A);
    // The builder stores these bytes in the same sector as the text, but they are not in the
    // expected content. A reader that returned the whole sector, as is right for N88-BASIC, would
    // fail here.
    listing1.insert(listing1.end(), 40, 'x');  // after the mark: not the file's
    // An ASCII file over two clusters, its mark in the second.
    Bytes longText(4096 + 100, 'A');
    // The mark lies at offset 4,196, past the first 4,096-byte cluster, so it can only be found by
    // following the chain into the second one.
    longText.push_back(0x1A);
    disk.add(text("README"), text("TXT"), 0x04, listing1);
    disk.add(text("LONG"), text("ASC"), 0x04 | 0x10, longText);
    // An ASCII file without its mark: the whole used sectors.
    disk.add(text("NOMARK"), text(""), 0x04, Bytes(600, 'B'));

    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        const d88test::DiskSpec built = arranged(disk.build(), scrambled);
        Mounted m(built);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
        EXPECT_EQ(listing.clusterSize, 4096);
        // A cluster is 16 sectors of 256 bytes, here a whole track, so 40 cylinders with two sides
        // give 80 clusters.
        EXPECT_EQ(listing.clusterCount, 80);
        ASSERT_EQ(listing.entries.size(), disk.files().size());
        for (std::size_t i = 0; i < disk.files().size(); ++i) {
            const d88test::PlacedFile& placed = disk.files()[i];
            SCOPED_TRACE(std::string(placed.name.begin(), placed.name.end()));
            EXPECT_EQ(listing.entries[i].name, placed.name);
            EXPECT_EQ(listing.entries[i].clusters, placed.clusters);
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, placed.expected));
        }
        const d88fs::Entry& game = listing.entries[0];
        EXPECT_EQ(game.type, FileType::Binary);
        EXPECT_EQ(game.size, 5000);
        EXPECT_TRUE(game.hasAddresses);
        EXPECT_EQ(game.loadAddress, 0x3000u);
        EXPECT_EQ(game.execAddress, 0x3010u);
        EXPECT_TRUE(game.date.present);
        EXPECT_EQ(game.date.year, 1986);
        EXPECT_EQ(game.date.month, 5);
        EXPECT_EQ(game.date.day, 21);
        EXPECT_EQ(game.date.hour, 13);
        // 5,000 bytes: one whole cluster, then 4 sectors of the second.
        EXPECT_EQ(game.sectors.size(), 16u + 4u);
        EXPECT_EQ(game.lastClusterSectors, 4);
        EXPECT_EQ(listing.entries[1].type, FileType::Basic);
        EXPECT_TRUE(listing.entries[1].readOnly);
        EXPECT_EQ(listing.entries[2].type, FileType::Ascii);
        // An ASCII file ends at its mark and the listing gives no size for it, unlike the binary
        // file above whose size comes from its entry.
        EXPECT_EQ(listing.entries[2].size, -1);
        EXPECT_TRUE(listing.entries[3].hidden);
        // In order: the two system clusters, then GAME, LOADER, README, LONG and NOMARK. Only GAME
        // and LONG need a second cluster.
        EXPECT_EQ(listing.clustersUsed, 2 + 2 + 1 + 1 + 2 + 1);
    }
}

// Each geometry found by its FAT, listed and read, chains crossing cluster
// 128 on 2DD and 2HD (the high bits in the FAT's byte 0x80 + (n & 0x7F)),
// with the FAT and directory where the builder put them.
struct HuCase {
    const char* label;
    d88test::HuForm form;
    int cylinders, sectorsPerTrack;
    // The order is the chain's order. The highest number in each list is the last cluster of its
    // disk, so the upper bound of the range check is tested as well.
    std::vector<int> scattered;  // a file's clusters, out of order
};

TEST(HuBasic, EachGeometryIsFoundListedAndRead) {
    // 2D has clusters 0 to 79 and 2DD has 0 to 159. 2HD has 4,004 sectors, which make 250 whole
    // clusters of 16, so 249 is its last. The 2DD and 2HD chains step across 128 in both
    // directions, so links with and without high bits are both read.
    const HuCase cases[] = {
        {"2D", d88test::HuForm::TwoD, 40, 16, {79, 5, 40}},
        {"2DD", d88test::HuForm::TwoDD, 80, 16, {127, 128, 159, 3}},
        {"2HD", d88test::HuForm::TwoHD, 77, 26, {249, 130, 127, 4, 200}},
    };
    for (const HuCase& c : cases) {
        SCOPED_TRACE(c.label);
        d88test::HuDisk disk(c.form);
        disk.add(text("FIRST"), text("BIN"), 0x01, pattern(300, 60), 0xC000, 0xC003);
        // All clusters but the last are filled and 700 bytes go into the last, which takes 3
        // sectors. A list of four clusters thus gives 12,988 bytes. The returned index is kept
        // because the sector count of this file is checked again below.
        const int spread = disk.add(text("SPREAD"), text("BIN"), 0x01,
                                    pattern(4096 * (c.scattered.size() - 1) + 700, 61), 0, 0, c.scattered);
        Bytes note = text("10 PRINT\r\n");
        note.push_back(0x1A);
        disk.add(text("NOTE"), text("ASC"), 0x04, note);
        for (bool scrambled : {false, true}) {
            SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
            const d88test::DiskSpec built = arranged(disk.build(), scrambled);
            Mounted m(built);
            const d88fs::Listing listing = d88fs::listFiles(m.reader());
            ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
            EXPECT_EQ(listing.status, d88fs::ListStatus::Whole);
            EXPECT_EQ(listing.geometry.cylinders, c.cylinders);
            EXPECT_EQ(listing.geometry.sectorsPerTrack, c.sectorsPerTrack);
            EXPECT_EQ(listing.clusterCount, disk.clusterCount());
            EXPECT_EQ(listing.clusterSize, 4096);
            // The number of clusters the system takes depends on the form, so it comes from the
            // builder and not from a constant such as the 2 that holds for a 2D disk.
            int used = disk.systemClusters();
            ASSERT_EQ(listing.entries.size(), disk.files().size());
            for (std::size_t i = 0; i < disk.files().size(); ++i) {
                const d88test::PlacedFile& placed = disk.files()[i];
                SCOPED_TRACE(std::string(placed.name.begin(), placed.name.end()));
                EXPECT_EQ(listing.entries[i].clusters, placed.clusters);
                EXPECT_EQ(listing.entries[i].chainEnd, ChainEnd::EndCode);
                const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
                EXPECT_EQ(data.status, FileStatus::Whole);
                EXPECT_TRUE(d88test::sameBytes(data.bytes, placed.expected));
                used += static_cast<int>(placed.clusters.size());
            }
            EXPECT_EQ(listing.entries[static_cast<std::size_t>(spread)].lastClusterSectors, 3);
            EXPECT_EQ(listing.clustersUsed, used);
            EXPECT_EQ(listing.clustersFree, disk.clusterCount() - used);

            // The expected places are built as runs of logical sectors from the builder's own
            // start numbers, which differ between the forms. The directory is expected to be 16
            // sectors long on each of them.
            std::vector<int> fatSectors, directorySectors;
            for (int f = 0; f < disk.fatSectors(); ++f) fatSectors.push_back(disk.fatSector() + f);
            for (int d = 0; d < 16; ++d) directorySectors.push_back(disk.directorySector() + d);
            // Looks an area up by its kind, so the test does not depend on the order in which the
            // listing gives them. A missing area gives an empty list, which cannot equal the
            // expected one and so fails the comparison.
            auto area = [&](d88fs::AreaKind kind) {
                for (const d88fs::SystemArea& a : listing.areas) {
                    if (a.kind == kind) return listed(a.sectors);
                }
                return std::vector<d88::SectorAddress>{};
            };
            EXPECT_EQ(area(d88fs::AreaKind::Fat), addresses(disk.disk, fatSectors));
            EXPECT_EQ(area(d88fs::AreaKind::Directory), addresses(disk.disk, directorySectors));
        }
    }
}

// A disk of one geometry whose FAT lacks the other's markers is not taken
// for it: a 2DD disk's second FAT sector must mark clusters 160 on, and a
// 2D disk read as 2D, whatever its bytes 0x80 on (the builder fills them
// 0x8F), has no high bits.
TEST(HuBasic, TheGeometryFollowsTheFatsMarkers) {
    d88test::HuDisk twoDD(d88test::HuForm::TwoDD);
    twoDD.add(text("A"), text("BIN"), 0x01, pattern(100, 62));
    // Clusters 0 to 159 exist, so 160 is the first entry that must carry a marker. One free code
    // there is enough to rule out the 2DD geometry, and detection falls back to what the first FAT
    // sector alone supports.
    twoDD.setFat(160, 0x00);  // a cluster past the disk, marked free
    {
        Mounted m(twoDD.build());
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
        EXPECT_EQ(listing.clusterCount, 80);  // taken for the 2D disk its first FAT sector could be
    }
    d88test::HuDisk twoD;
    // Two clusters are needed so that there is a link to get wrong: if the filler from byte 0x80
    // on were taken for high bits, the first cluster would no longer point to the second.
    twoD.add(text("A"), text("BIN"), 0x01, pattern(5000, 63));
    Mounted m(twoD.build());
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
    EXPECT_EQ(listing.clusterCount, 80);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].clusters, twoD.files()[0].clusters);
}

// The start cluster is byte 0x1D << 14 | byte 0x1F << 7 | (byte 0x1E & 0x7F):
// the high bit of byte 0x1E is not part of it, and byte 0x1F counts in
// 128s, so a value of 128 and up lies past the 2D disk's 80 clusters.
TEST(HuBasic, TheStartClusterIsReadFromItsSevenBitParts) {
    struct Case {
        const char* label;
        // The two parts are chosen freely so that the expected number can be worked out by hand:
        // 0x01 and 0x05 give 1 * 128 + 5 = 133, and 0x7F and 0xFF give 127 * 128 + 127 = 16,383,
        // the high bit of 0xFF being dropped.
        unsigned char low, middle;  // bytes 0x1E and 0x1F
        int cluster;
    };
    // The first two rows both name cluster 40, where the bent file really starts, and so must read
    // whole. The other three lie past the disk and must leave the file empty.
    const Case cases[] = {
        {"below 128", 40, 0x00, 40},
        {"byte 0x1E's high bit set", 0x80 | 40, 0x00, 40},
        {"128", 0x00, 0x01, 128},
        {"133", 0x05, 0x01, 133},
        {"every bit of bytes 0x1E and 0x1F", 0xFF, 0x7F, 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A file before and one after the bent one show that the damage stays with its entry. They
        // also keep the disk recognisable, because a disk whose only entry starts past its
        // clusters is not taken for Hu-BASIC.
        d88test::HuDisk d;
        d.add(text("FIRST"), text("BIN"), 0x01, pattern(300, 40));
        // Placed at cluster 40 on purpose, so that the rows with low byte 40 restore the true
        // start and the file can be compared with its full content.
        d.add(text("BENT"), text("BIN"), 0x01, pattern(5000, 41), 0, 0, {40, 41});
        d.add(text("LAST"), text("BIN"), 0x01, pattern(700, 42));
        // The offset is that of the entry within its directory sector, and entryBytes gives that
        // sector, so the two must be used together. The field offsets 0x1E and 0x1F count from the
        // entry's start.
        const std::size_t at = d.files()[1].entry.offset;
        d.entryBytes(1)[at + 0x1E] = c.low;
        d.entryBytes(1)[at + 0x1F] = c.middle;
        Mounted m(d.build());
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
        ASSERT_EQ(listing.entries.size(), 3u);
        EXPECT_EQ(listing.entries[1].startCluster, c.cluster);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
            // Out-of-range starts still give an entry with the number as stored, but no bytes. The
            // loop moves on here because the builder's record describes the chain before it was
            // bent.
            if (i == 1 && c.cluster >= d88test::HuDisk::kClusterCount) {
                EXPECT_EQ(data.status, FileStatus::Short);
                EXPECT_EQ(data.chainEnd, ChainEnd::OutOfRange);
                EXPECT_TRUE(data.bytes.empty());
                continue;
            }
            EXPECT_EQ(listing.entries[i].clusters, d.files()[i].clusters);
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, d.files()[i].expected));
        }
    }
}

// The date is five BCD bytes, year to minute: byte 0x1D after them is the
// start cluster's, never seconds, and the date is shown without any.
TEST(HuBasic, TheDateIsFiveBytesWithNoSeconds) {
    // 0x30 would pass for 30 seconds in BCD, 0x99 is past any second, and 0x00 is what an unbent
    // entry holds. A date must come out the same with all three, so the byte cannot be taking part
    // in it.
    for (const unsigned high : {0x00u, 0x30u, 0x99u}) {
        SCOPED_TRACE(high);
        d88test::HuDisk d;
        // Three files are made so that bending the first one's start cluster leaves two good
        // entries. With a non-zero high byte that first file starts far past the disk, yet it must
        // still be listed with its date.
        for (int i = 0; i < 3; ++i) d.add(text("F" + std::to_string(i)), text(""), 0x01, text("x"));
        d.entryBytes(0)[d.files()[0].entry.offset + 0x1D] = static_cast<unsigned char>(high);
        Mounted m(d.build());
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "hu_basic");
        ASSERT_EQ(listing.entries.size(), 3u);
        const d88fs::Date& date = listing.entries[0].date;
        ASSERT_TRUE(date.present);
        EXPECT_FALSE(date.hasSecond);
        EXPECT_EQ(date.minute, 45);
        // The second argument is the separator between date and time. Both forms end at the
        // minute, with no ":00" added for the seconds the entry does not have.
        EXPECT_EQ(d88fs::dateText(date, ' '), "1986-05-21 13:45");
        EXPECT_EQ(d88fs::dateText(date, 'T'), "1986-05-21T13:45");
    }
}

// ---------------------------------------------------------------------------
// FAT12

struct FatCase {
    const char* label;
    d88test::FatForm form;
    int sectorSize, sectorsPerTrack, cylinders, heads;
};

// Like the N88-BASIC fixture it only carries the case. The two suites are separate because their
// parameter types differ.
class FatForms : public ::testing::TestWithParam<FatCase> {};

// Files of several sizes in the root and in nested subdirectories, each read
// back to its directory-entry size, with paths, attributes and dates.
TEST_P(FatForms, ListsAndReadsEveryFile) {
    const FatCase& c = GetParam();
    d88test::FatDisk disk(c.form);
    // Clusters differ in size between the forms, so the sizes of EXACT and MANY are worked out
    // from this. That keeps the first an exact fit and gives the second four clusters everywhere.
    const int clusterBytes = disk.sectorsPerCluster() * c.sectorSize;
    disk.addFile(-1, text("ONE"), text("TXT"), text("x"));
    // An empty file has no cluster at all, so its chain is expected to end as NoCluster and the
    // file to read as whole with no bytes. It must not be mistaken for one with a broken start.
    disk.addFile(-1, text("EMPTY"), text(""), {});
    disk.addFile(-1, text("EXACT"), text("BIN"), pattern(static_cast<std::size_t>(clusterBytes), 6), 0x21);
    // The returned number is the directory's index among the builder's files and serves as the
    // parent of what is put in it; -1 stands for the root. The listing is expected to use the same
    // numbering.
    const int sub = disk.addDirectory(-1, text("SUB"));
    disk.addFile(sub, text("MANY"), text("DAT"), pattern(static_cast<std::size_t>(clusterBytes) * 3 + 100, 7));
    const int deep = disk.addDirectory(sub, text("DEEP"), text("DIR"));
    disk.addFile(deep, text("LEAF"), text(""), pattern(10, 8), 0x20, 0x3A9C, 0x7BE0);

    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        const d88test::DiskSpec built = arranged(disk.build(), scrambled);
        Mounted m(built);
        const d88fs::Detection found = d88fs::detect(m.reader());
        ASSERT_STREQ(d88fs::formatCode(found.format), "fat12");
        EXPECT_EQ(found.geometry.sectorSize, c.sectorSize);
        EXPECT_EQ(found.geometry.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(found.geometry.cylinders, c.cylinders);
        EXPECT_EQ(found.geometry.heads, c.heads);

        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "fat12");
        EXPECT_EQ(listing.clusterCount, disk.clusterCount());
        ASSERT_EQ(listing.entries.size(), disk.files().size());
        const std::vector<std::string> paths = d88fs::outputPaths(listing);
        // The paths come in the order of the entries, so a directory stands before what it
        // contains. The later checks rely on these positions: 1 is the empty file, 2 the read-only
        // one and 6 the dated one.
        EXPECT_EQ(paths, (std::vector<std::string>{"ONE.TXT", "EMPTY", "EXACT.BIN", "SUB", "SUB/MANY.DAT", "SUB/DEEP.DIR",
                                                   "SUB/DEEP.DIR/LEAF"}));
        int usedClusters = 0;
        for (std::size_t i = 0; i < disk.files().size(); ++i) {
            const d88test::PlacedFile& placed = disk.files()[i];
            const d88fs::Entry& e = listing.entries[i];
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(e.name, placed.name);
            EXPECT_EQ(e.extension, placed.extension);
            EXPECT_EQ(e.parent, placed.parent);
            EXPECT_EQ(e.clusters, placed.clusters);
            // Added before directories leave the loop early, because a subdirectory's clusters are
            // in use just as a file's are.
            usedClusters += static_cast<int>(placed.clusters.size());
            // The full cluster size is passed as the last cluster's count too. FAT12's end code
            // says nothing about how much is used, so the entry lists whole clusters and the read
            // is cut to the directory entry's size.
            const auto logicals = chainLogicals(placed.clusters, disk.sectorsPerCluster(), disk.sectorsPerCluster(),
                                                [&](int k) { return disk.clusterSector(k); });
            EXPECT_EQ(listed(e.sectors), addresses(disk.disk, logicals));
            EXPECT_EQ(indexes(e.sectors), placesIn(built, e.sectors));
            // A directory has clusters like a file but is not readable as one, which is why its
            // chain is checked above and only the content checks are left out.
            if (placed.directory) {
                EXPECT_EQ(e.type, FileType::Directory);
                EXPECT_EQ(d88fs::readFile(m.reader(), listing, i).status, FileStatus::NotAFile);
                continue;
            }
            EXPECT_EQ(e.size, static_cast<std::int64_t>(placed.expected.size()));
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, placed.expected));
        }
        EXPECT_EQ(listing.entries[1].chainEnd, ChainEnd::NoCluster);
        EXPECT_TRUE(listing.entries[2].readOnly);
        const d88fs::Date& leaf = listing.entries[6].date;
        EXPECT_TRUE(leaf.present);
        EXPECT_EQ(leaf.year, 2009);  // 0x3A9C: year 29, month 4, day 28
        EXPECT_EQ(leaf.month, 4);
        EXPECT_EQ(leaf.day, 28);
        EXPECT_EQ(leaf.hour, 15);    // 0x7BE0: 15:31:00
        EXPECT_EQ(leaf.minute, 31);
        EXPECT_EQ(listing.clustersUsed, usedClusters);
        EXPECT_EQ(listing.clustersFree, disk.clusterCount() - usedClusters);
        EXPECT_TRUE(listing.unownedSectors.empty());
        ASSERT_EQ(listing.areas.size(), 3u);
        EXPECT_EQ(listing.areas[0].kind, d88fs::AreaKind::Boot);
        EXPECT_EQ(listing.areas[1].kind, d88fs::AreaKind::Fat);
        EXPECT_EQ(listing.areas[2].kind, d88fs::AreaKind::Directory);
        EXPECT_EQ(listing.areas[2].sectors.front().address, addresses(disk.disk, {disk.rootSector()}).front());
        // Cluster numbers begin at 2, so the first sector of cluster 2 is also the count of
        // sectors before the data area. Boot sector, FATs and root directory must add up to
        // exactly that, with no sector left out or counted twice.
        EXPECT_EQ(static_cast<int>(listing.areas[0].sectors.size() + listing.areas[1].sectors.size() +
                                   listing.areas[2].sectors.size()),
                  disk.clusterSector(2));
    }
}

// The forms differ in sector size, sectors per track and number of heads, so a value taken for
// granted in the reader fails in at least one of them. The last one has a single side, where
// cylinder and track number are the same.
INSTANTIATE_TEST_SUITE_P(Forms, FatForms,
                         ::testing::Values(FatCase{"Pc98TwoHD", d88test::FatForm::Pc98TwoHD, 1024, 8, 77, 2},
                                           FatCase{"TwoDD9", d88test::FatForm::TwoDD9, 512, 9, 80, 2},
                                           FatCase{"TwoHD18", d88test::FatForm::TwoHD18, 512, 18, 80, 2},
                                           FatCase{"OneSided9", d88test::FatForm::OneSided9, 512, 9, 80, 1}),
                         [](const auto& p) { return std::string(p.param.label); });

// A one-sided disk stored at the even track indices only, as some images
// keep the D88 track index as cylinder * 2 + head, reads the same.
TEST(Fat12, OneSidedDiskAtEvenTracks) {
    d88test::FatDisk disk(d88test::FatForm::OneSided9);
    // Long enough to run over many tracks, since reading only the first track would not show how
    // the track index is counted: index 0 is the same in both layouts.
    disk.addFile(-1, text("FAR"), text("BIN"), pattern(512 * 500, 9));  // to cylinder 30
    const d88test::DiskSpec dense = disk.build();
    d88test::DiskSpec sparse = dense;
    sparse.tracks.clear();
    // Each track moves to twice its index, 5 to 10 for instance, and the odd indices stay absent.
    // The sectors keep their own C and H, so only the index in the image changes.
    for (const auto& [index, track] : dense.tracks) sparse.tracks[index * 2] = track;
    Mounted m(sparse);
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "fat12");
    EXPECT_EQ(listing.geometry.tracksPerCylinder, 2);
    ASSERT_EQ(listing.entries.size(), 1u);
    // Checked on the file's last sector, where the difference between the two ways of counting is
    // greatest. At cylinder 0 the expectation would hold in either layout.
    EXPECT_EQ(listing.entries[0].sectors.back().address.track, listing.entries[0].sectors.back().address.c * 2);
    const d88fs::FileData data = d88fs::readFile(m.reader(), listing, 0);
    EXPECT_EQ(data.status, FileStatus::Whole);
    EXPECT_TRUE(d88test::sameBytes(data.bytes, disk.files()[0].expected));
}

// ---------------------------------------------------------------------------
// Hostile structures: each a disk bent in one place, the file's status and
// bytes as the builder's record says they must come out.

// The bytes the builder stored in the given logical sectors.
Bytes stored(const d88test::LogicalDisk& disk, const std::vector<int>& logicals) {
    // Returns whole sectors in the order asked for, so it describes a file cut off at a sector or
    // cluster boundary. It reads the builder's disk, so a sector that is removed later from the
    // built spec is still found here.
    Bytes out;
    for (int l : logicals) out.insert(out.end(), disk.sector(l).begin(), disk.sector(l).end());
    return out;
}

// The hostile cases name consecutive sectors by a start and a count. N88-BASIC's 2D clusters have
// 8 sectors, so run(16, 8) is cluster 2; Hu-BASIC's have 16, so run(32, 16) is also cluster 2.
std::vector<int> run(int first, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(first + i);
    return out;
}

// One bent disk together with everything that is expected of one file on it. The end of the chain
// and the reason for stopping are separate: a chain can end properly while the file is still
// short.
struct Bent {
    d88test::DiskSpec disk;
    std::size_t file;  // index in the listing
    FileStatus status;
    FileStop stop;
    ChainEnd end;
    Bytes bytes;
};

struct HostileCase {
    const char* label;
    // A function and not a finished disk, so each case is built when its turn comes and its label
    // is already in the trace if the building fails.
    std::function<Bent()> make;
};

const HostileCase kHostile[] = {
    {"N88 chain loops back to its first cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("LOOP"), text(""), 0, pattern(256 * 24, 10));  // clusters 0, 1, 2
         // Replaces the end code of the third cluster by a link to the first. Every cluster is
         // still read once, so all 24 sectors come out, but the file is short because no proper
         // end was reached.
         d.setFat(2, 0);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Loop, stored(d.disk, run(0, 24))};
     }},
    {"N88 chain points past the last cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("OUT"), text(""), 0, pattern(256 * 12, 11));
         // The content of cluster 0 stays valid, because only the link that leads on from it is
         // bad. The 4 sectors in cluster 1 can no longer be reached, so 8 of the 12 remain.
         d.setFat(0, 0xA0);  // cluster 160 of 0..159
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::OutOfRange, stored(d.disk, run(0, 8))};
     }},
    {"N88 chain runs into a free cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("FREE"), text(""), 0, pattern(256 * 12, 12));
         d.setFat(0, 50);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Free, stored(d.disk, run(0, 8))};
     }},
    {"N88 chain runs into the system track",
     [] {
         d88test::N88Disk d;
         d.add(text("SYS"), text(""), 0, pattern(256 * 12, 13));
         // The system track is track 37, and with two clusters to a track it holds clusters 74 and
         // 75. They exist, so this is not out of range, but no file may use them.
         d.setFat(0, 74);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Reserved, stored(d.disk, run(0, 8))};
     }},
    {"N88 chain without its end code: 9 sectors of an 8-sector cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("NOEND"), text(""), 0, pattern(256 * 11, 14));  // cluster 0 whole, 3 sectors of cluster 1
         // An end code is 0xC0 plus the sectors used, so 0xC9 claims 9 where a cluster has 8. The
         // count cannot be believed, and the last cluster is given in full: 16 sectors and not the
         // 11 that were written.
         d.setFat(1, 0xC9);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::OutOfRange, stored(d.disk, run(0, 16))};
     }},
    {"N88 chain runs into another file's cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("FIRST"), text(""), 0, pattern(256 * 16, 15));  // clusters 0, 1
         d.add(text("SECOND"), text(""), 0, pattern(256 * 16, 16));  // clusters 2, 3
         // Cluster 1 already belongs to FIRST, which comes earlier in the directory. SECOND
         // therefore keeps only its own cluster 2, logical sectors 16 to 23, and never shows
         // another file's data.
         d.setFat(2, 1);
         return Bent{d.build(), 1, FileStatus::Short, FileStop::Chain, ChainEnd::CrossLinked, stored(d.disk, run(16, 8))};
     }},
    {"N88 sector of the chain missing from its track",
     [] {
         d88test::N88Disk d;
         d.add(text("HOLE"), text(""), 0, pattern(256 * 8, 17));  // cluster 0: track 0 sectors 1-8
         d88test::DiskSpec built = d.build();
         auto& sectors = built.tracks[0].sectors;
         // The spec is not scrambled, so position 4 holds record 5. The FAT is untouched and the
         // chain ends as it should, so the file stops because of the sector, with the 4 sectors
         // before it kept.
         sectors.erase(sectors.begin() + 4);  // sector 5
         return Bent{built, 0, FileStatus::Short, FileStop::SectorUnreadable, ChainEnd::EndCode, stored(d.disk, run(0, 4))};
     }},
    {"FAT12 chain loops",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         const int f = d.addFile(-1, text("LOOP"), text(""), pattern(1024 * 3, 20));
         const auto& c = d.files()[static_cast<std::size_t>(f)].clusters;
         // The second cluster points back to the first, which cuts off the third. Two clusters of
         // 2 sectors are left, each given once.
         d.setFat(c[1], static_cast<unsigned>(c[0]));
         const auto l = chainLogicals({c[0], c[1]}, 2, 2, [&](int k) { return d.clusterSector(k); });
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Loop, stored(d.disk, l)};
     }},
    {"FAT12 chain points past the last cluster",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         d.addFile(-1, text("OUT"), text(""), pattern(1024 * 3, 21));
         const int first = d.files()[0].clusters[0];
         // 0xFF0 is above the disk's cluster numbers but below 0xFF7 for a bad cluster and 0xFF8
         // where the end codes begin, so it can only be taken as a link that leads nowhere.
         d.setFat(first, 0xFF0);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::OutOfRange,
                     stored(d.disk, run(d.clusterSector(first), 2))};
     }},
    {"FAT12 chain runs into a free cluster",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         d.addFile(-1, text("FREE"), text(""), pattern(1024 * 3, 22));
         const int first = d.files()[0].clusters[0];
         d.setFat(first, 600);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Free,
                     stored(d.disk, run(d.clusterSector(first), 2))};
     }},
    {"FAT12 chain runs into a bad cluster",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         d.addFile(-1, text("BAD"), text(""), pattern(1024 * 3, 23));
         const auto c = d.files()[0].clusters;
         // The bad mark stands in the second cluster's own entry, while the first still links to
         // it normally. A cluster marked bad is not read as part of the file, so only the first
         // one's 2 sectors remain.
         d.setFat(c[1], 0xFF7);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Reserved,
                     stored(d.disk, run(d.clusterSector(c[0]), 2))};
     }},
    {"FAT12 end code before the size is reached",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         d.addFile(-1, text("EARLY"), text(""), pattern(1024 * 3, 24));
         const int first = d.files()[0].clusters[0];
         // The chain is well formed but gives 1,024 bytes for a size of 3,072. That is why the
         // stop is reported as a mismatch with the size and the chain's end as an ordinary end
         // code.
         d.setFat(first, 0xFFF);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::ChainShorterThanSize, ChainEnd::EndCode,
                     stored(d.disk, run(d.clusterSector(first), 2))};
     }},
    {"FAT12 size past the disk",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         d.addFile(-1, text("HUGE"), text(""), pattern(700, 25));
         const d88test::EntryPlace at = d.files()[0].entry;
         // The size is the 32-bit field at offset 0x1C of the entry. Since it cannot be true on
         // this disk, it is not used to cut the data: the whole cluster of 1,024 bytes comes out,
         // not the 700 that were written.
         d88test::putLe32(d.sectorOf(at), at.offset + 0x1C, 0x7FFFFFFF);
         const int first = d.files()[0].clusters[0];
         return Bent{d.build(), 0, FileStatus::SizePastDisk, FileStop::None, ChainEnd::EndCode,
                     stored(d.disk, run(d.clusterSector(first), 2))};
     }},
    {"FAT12 file in a subdirectory starting past the last cluster",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         const int sub = d.addDirectory(-1, text("SUB"));
         const int f = d.addFile(sub, text("STRAY"), text(""), pattern(100, 26));
         const d88test::EntryPlace at = d.files()[static_cast<std::size_t>(f)].entry;
         // The start cluster is stored low byte first, so 0xA0 followed by 0x0F is 0x0FA0, which
         // is 4,000. The file has index 1 because SUB, listed before it, has index 0.
         d.sectorOf(at)[at.offset + 0x1A] = 0xA0;
         d.sectorOf(at)[at.offset + 0x1B] = 0x0F;  // cluster 4000
         return Bent{d.build(), 1, FileStatus::Short, FileStop::Chain, ChainEnd::OutOfRange, {}};
     }},
    {"Hu-BASIC chain loops",
     [] {
         d88test::HuDisk d;
         d.add(text("LOOP"), text("BIN"), 0x01, pattern(4096 * 3, 30));  // clusters 2, 3, 4
         // Files begin at cluster 2, after the two system clusters, which is logical sector 32.
         // Clusters 2 and 3 are read once each, 32 sectors in all, and cluster 4 is no longer
         // reached.
         d.setFat(3, 2);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Loop, stored(d.disk, run(32, 32))};
     }},
    {"Hu-BASIC ASCII file without its mark whose chain runs into a free cluster",
     [] {
         d88test::HuDisk d;
         d.add(text("TEXT"), text(""), 0x04, Bytes(4096 + 10, 'T'));  // clusters 2, 3
         // With no mark in the text the reader has to go on to the end of the chain, and finds it
         // broken. The 16 sectors of cluster 2 are kept whole.
         d.setFat(2, 40);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Free, stored(d.disk, run(32, 16))};
     }},
    {"Hu-BASIC size larger than its chain",
     [] {
         d88test::HuDisk d;
         // The last argument makes the entry claim 9,000 bytes, and the empty list before it
         // leaves the choice of clusters to the builder. The end code allows only 2 sectors, so
         // the file gives 512 bytes and is short of its size.
         d.add(text("SMALL"), text("BIN"), 0x01, pattern(300, 31), 0, 0, {}, 9000);  // one cluster, 2 sectors used
         return Bent{d.build(), 0, FileStatus::Short, FileStop::ChainShorterThanSize, ChainEnd::EndCode,
                     stored(d.disk, run(32, 2))};
     }},
    {"Hu-BASIC chain points into the system clusters",
     [] {
         d88test::HuDisk d;
         d.add(text("SYS"), text("BAS"), 0x02, pattern(5000, 32));  // clusters 2, 3
         // Cluster 1 is one of the two system clusters. It is in use and within range, so only the
         // check for reserved clusters can stop the chain here.
         d.setFat(2, 1);
         return Bent{d.build(), 0, FileStatus::Short, FileStop::Chain, ChainEnd::Reserved, stored(d.disk, run(32, 16))};
     }},
};

TEST(HostileStructures, FilesEndWhereTheirChainsStop) {
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.label);
        const Bent bent = c.make();
        Mounted m(bent.disk);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        // Damage to one file's chain must not cost the disk its recognition. This is asserted
        // before the entries are used, as an unrecognised disk has none.
        ASSERT_NE(listing.format, nullptr);
        ASSERT_LT(bent.file, listing.entries.size());
        // The listing already follows the chain, so it has to know the end before any file is
        // read, and readFile below must report the same one.
        EXPECT_EQ(listing.entries[bent.file].chainEnd, bent.end);
        const d88fs::FileData data = d88fs::readFile(m.reader(), listing, bent.file);
        EXPECT_EQ(data.status, bent.status);
        EXPECT_EQ(data.stop, bent.stop);
        EXPECT_EQ(data.chainEnd, bent.end);
        EXPECT_TRUE(d88test::sameBytes(data.bytes, bent.bytes));
    }
}

// The sector that stopped a short file is named with what its lookup found.
TEST(HostileStructures, AnUnreadableSectorIsNamed) {
    d88test::N88Disk d;
    d.add(text("HOLE"), text(""), 0, pattern(256 * 8, 17));
    d88test::DiskSpec built = d.build();
    auto& sectors = built.tracks[0].sectors;
    // Record 5 of track 0 goes, as in the table's case. Here the question is not what was read but
    // how the missing sector is described.
    sectors.erase(sectors.begin() + 4);
    Mounted m(built);
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    const d88fs::FileData data = d88fs::readFile(m.reader(), listing, 0);
    // Track 0, C 0, H 0, R 5 and size code 1 for 256 bytes: the address that was looked for, which
    // cannot come from the image because the sector is not there.
    EXPECT_EQ(data.stopSector.address, (d88::SectorAddress{0, 0, 0, 5, 1}));
    EXPECT_EQ(data.reason, d88::StopReason::SectorNotFound);
}

// A file's last sector whose data is shorter than its size code but holds
// every byte the file still needs gives them, and the file is whole; one
// that holds fewer stops the file there, its earlier sectors kept.
TEST(HostileStructures, AShortLastSectorGivesTheBytesItHolds) {
    struct Case {
        const char* label;
        // Relative to the need and not an absolute length, because the two disks need different
        // amounts from their last sector: 44 bytes on Hu-BASIC and 300 on FAT12.
        int beyondNeed;  // bytes the last sector's data holds past those the file needs
        FileStatus status;
    };
    // On Hu-BASIC the rows leave 44, 100 and 43 bytes of a 256-byte sector, on FAT12 300, 356 and
    // 299 of a 512-byte one. In all of them the sector is shorter than its size code says.
    const Case cases[] = {
        {"exactly the bytes still needed", 0, FileStatus::Whole},
        {"more than needed, fewer than the size code gives", 56, FileStatus::Whole},
        {"one byte too few", -1, FileStatus::Short},
    };
    const Bytes content = pattern(300, 18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        d88test::HuDisk hu;  // 256-byte sectors: 44 bytes in the second
        hu.add(text("PART"), text("BIN"), 0x01, content);
        d88test::FatDisk fat(d88test::FatForm::TwoDD9);  // 512-byte sectors: all 300 in the first
        fat.addFile(-1, text("PART"), text("BIN"), content);
        // Kept in a variable of its own because the table below holds references to the disks. It
        // has to live as long as the loop over them.
        const d88test::LogicalDisk fatSectors = fat.withFats();
        struct Disk {
            const char* label;
            const d88test::LogicalDisk& disk;
            int last;  // the logical sector that holds the file's last bytes
            int need;  // of them, in that sector
        };
        // The last sector is the second of the file's cluster on Hu-BASIC, since 300 bytes are 256
        // + 44, and the first on FAT12, where all 300 fit into one.
        const Disk disks[] = {
            {"Hu-BASIC", hu.disk, d88test::HuDisk::clusterSector(hu.files()[0].clusters[0]) + 1, 44},
            {"FAT12", fatSectors, fat.clusterSector(fat.files()[0].clusters[0]), 300},
        };
        for (const Disk& d : disks) {
            SCOPED_TRACE(d.label);
            d88test::DiskSpec built = d.disk.toDisk("SHORT");
            // Records count from 1 and the spec is in order, so record number less one is the
            // position. Only the data is shortened; the sector keeps the size code in its ID, and
            // that mismatch is what the test is about.
            built.tracks.at(d.disk.trackOf(d.last))
                .sectors.at(static_cast<std::size_t>(d.disk.recordOf(d.last) - 1))
                .data.resize(static_cast<std::size_t>(d.need + c.beyondNeed));
            Mounted m(built);
            const d88fs::Listing listing = d88fs::listFiles(m.reader());
            ASSERT_NE(listing.format, nullptr);
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, 0);
            EXPECT_EQ(data.status, c.status);
            if (c.status == FileStatus::Whole) {
                EXPECT_TRUE(d88test::sameBytes(data.bytes, content));
            } else {
                EXPECT_EQ(data.stop, FileStop::SectorUnreadable);
                EXPECT_EQ(data.reason, d88::StopReason::SectorShort);
                // 256 bytes stay on Hu-BASIC, the whole first sector, and none on FAT12. What the
                // short sector does hold is not given out, not even the 43 or 299 good bytes.
                EXPECT_EQ(data.bytes.size(), content.size() - static_cast<std::size_t>(d.need));
            }
        }
    }
}

// A listing says what kept it from being whole: a directory sector that
// cannot be read (the other sectors are still listed), or a subdirectory
// whose chain breaks (the entries of its clusters read are still listed).
TEST(HostileStructures, ListingsSayWhyTheyAreShort) {
    d88test::N88Disk n88;
    // An entry takes 16 bytes and a 256-byte sector holds 16 of them, so 20 files run over into a
    // second directory sector.
    for (int i = 0; i < 20; ++i) n88.add(text("F" + std::to_string(i)), text(""), 0, text("x"));
    d88test::DiskSpec built = n88.build();
    auto& system = built.tracks[37].sectors;
    // The spec is in order, so the first sector is record 1. Removing it loses F0 to F15 and
    // leaves F16 to F19, the 4 entries expected below, while the FAT on the same track stays
    // readable.
    system.erase(system.begin());  // sector 1: the first 16 entries
    Mounted m(built);
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "n88_basic");
    EXPECT_EQ(listing.status, d88fs::ListStatus::SectorUnreadable);
    // Track 37 is C 18, H 1. The listing names the sector it could not read and still goes on to
    // the next one.
    EXPECT_EQ(listing.stop, (d88::SectorAddress{37, 18, 1, 1, 1}));
    EXPECT_EQ(listing.stopReason, d88::StopReason::SectorNotFound);
    ASSERT_EQ(listing.entries.size(), 4u);
    EXPECT_EQ(listing.entries[0].name, field("F16", 6));

    d88test::FatDisk fat(d88test::FatForm::TwoDD9);
    const int sub = fat.addDirectory(-1, text("SUB"));
    for (int i = 0; i < 40; ++i) fat.addFile(sub, text("F" + std::to_string(i)), text(""), {});  // 42 entries: 2 clusters
    const auto& clusters = fat.files()[static_cast<std::size_t>(sub)].clusters;
    // The test bends the link between the two clusters, so it makes sure first that there is such
    // a link: 42 entries of 32 bytes are 1,344 bytes and need more than one cluster of 1,024.
    ASSERT_EQ(clusters.size(), 2u);
    fat.setFat(clusters[0], 700);  // a free cluster
    Mounted f(fat.build());
    const d88fs::Listing broken = d88fs::listFiles(f.reader());
    ASSERT_STREQ(d88fs::formatCode(broken.format), "fat12");
    EXPECT_EQ(broken.status, d88fs::ListStatus::DirectoryChainBroken);
    // The index of SUB in the listing itself, so a caller can name the directory whose contents
    // are incomplete.
    EXPECT_EQ(broken.brokenDirectory, 0);
    EXPECT_EQ(broken.entries[0].chainEnd, ChainEnd::Free);
    EXPECT_EQ(broken.entries.size(), 1u + 30u);  // 32 entries a cluster, "." and ".." among them
}

// A subdirectory that names itself or an ancestor is listed once and not
// entered; "." and ".." are no entries of their own.
TEST(HostileStructures, SubdirectoriesThatPointBackAreNotEntered) {
    d88test::FatDisk d(d88test::FatForm::TwoHD18);
    const int sub = d.addDirectory(-1, text("SUB"));
    // INNER lies inside SUB so that there is both a directory itself and an ancestor to point back
    // to. If either were entered, the listing would go round without end.
    const int inner = d.addDirectory(sub, text("INNER"));
    d.addFile(inner, text("FILE"), text("TXT"), text("inside"));
    const auto& placedSub = d.files()[static_cast<std::size_t>(sub)];
    const auto& placedInner = d.files()[static_cast<std::size_t>(inner)];
    // Raw 32-byte directory entries, zero except for what is set below. They are made by hand
    // because addDirectory would give each a cluster of its own, and the point is that they name
    // clusters already in use.
    Bytes self(32, 0), up(32, 0);
    const Bytes selfName = field("SELF", 8), upName = field("UP", 8);
    std::copy(selfName.begin(), selfName.end(), self.begin());
    std::copy(upName.begin(), upName.end(), up.begin());
    // The extension at bytes 8 to 10 is padded with spaces, as an empty one is on the disk. Zeros
    // left there would become part of the name and be escaped in the path.
    for (Bytes* e : {&self, &up}) std::fill(e->begin() + 8, e->begin() + 11, ' ');
    // Attribute 0x10 marks a subdirectory. Without it the two would be listed as files, and the
    // question of entering them would not come up.
    self[0x0B] = up[0x0B] = 0x10;
    // Only the low byte of the start cluster is set, which is enough because the builder places
    // these first directories at small cluster numbers. The high byte stays zero.
    self[0x1A] = static_cast<unsigned char>(placedInner.clusters[0]);
    up[0x1A] = static_cast<unsigned char>(placedSub.clusters[0]);
    d.addRawEntry(inner, self);
    d.addRawEntry(inner, up);

    Mounted m(d.build());
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "fat12");
    EXPECT_EQ(d88fs::outputPaths(listing),
              (std::vector<std::string>{"SUB", "SUB/INNER", "SUB/INNER/FILE.TXT", "SUB/INNER/SELF", "SUB/INNER/UP"}));
    // Index 3 is SELF and 4 is UP, following the path order above. Their clusters already belong
    // to INNER and SUB, so the entries are left without any, and with no clusters there is nothing
    // to enter.
    EXPECT_EQ(listing.entries[3].chainEnd, ChainEnd::CrossLinked);
    EXPECT_TRUE(listing.entries[3].clusters.empty());
    EXPECT_EQ(listing.entries[4].chainEnd, ChainEnd::CrossLinked);
    // Not entering them is no loss, since what they point to is already listed. The listing
    // therefore counts as whole and not as broken.
    EXPECT_EQ(listing.status, d88fs::ListStatus::Whole);
}

// Thousands of entries naming one file: each is listed, the first owns the
// chain and reads whole, the rest run into it at once; the names stay
// distinct; and the work stays bounded by the disk.
TEST(HostileStructures, ThousandsOfEntriesOnOneChain) {
    d88test::FatDisk d(d88test::FatForm::TwoHD18);
    const int sub = d.addDirectory(-1, text("MANY"));
    const int big = d.addFile(sub, text("BIG"), text("DAT"), pattern(512 * 2000, 40));
    const auto& placed = d.files()[static_cast<std::size_t>(big)];
    // The 32 bytes are copied out before the raw entries are added, so what is repeated is the
    // original entry of BIG, with its start cluster and its size.
    Bytes copy(d.sectorOf(placed.entry).begin() + static_cast<std::ptrdiff_t>(placed.entry.offset),
               d.sectorOf(placed.entry).begin() + static_cast<std::ptrdiff_t>(placed.entry.offset + 32));
    constexpr int kCopies = 5000;
    for (int i = 0; i < kCopies; ++i) d.addRawEntry(sub, copy);

    // The clock covers building the image as well as listing, reading and naming. The limit at the
    // end is wide; it is there to catch work that grows with entries times chain length, here
    // 5,000 times 2,000 sectors.
    const auto started = std::chrono::steady_clock::now();
    Mounted m(d.build());
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    // SUB's counterpart MANY is entry 0, BIG is entry 1, and the copies begin at 2.
    ASSERT_EQ(listing.entries.size(), 2u + kCopies);
    EXPECT_TRUE(d88test::sameBytes(d88fs::readFile(m.reader(), listing, 1).bytes, placed.expected));
    std::size_t sectors = 0;
    for (std::size_t i = 2; i < listing.entries.size(); ++i) {
        EXPECT_EQ(listing.entries[i].chainEnd, ChainEnd::CrossLinked);
        // The sum has to stay at zero: if each copy kept BIG's 2,000 sectors, the listing would
        // hold ten million references for a disk of 2,880 sectors.
        sectors += listing.entries[i].sectors.size();
    }
    EXPECT_EQ(sectors, 0u);
    const d88fs::FileData last = d88fs::readFile(m.reader(), listing, listing.entries.size() - 1);
    EXPECT_EQ(last.status, FileStatus::Short);
    EXPECT_TRUE(last.bytes.empty());
    const std::vector<std::string> paths = d88fs::outputPaths(listing);
    EXPECT_EQ(paths[1], "MANY/BIG.DAT");
    // Numbering starts at 2, since the plain name counts as the first. The 5,000 copies therefore
    // end at 5,001.
    EXPECT_EQ(paths[2], "MANY/BIG~2.DAT");
    EXPECT_EQ(paths.back(), "MANY/BIG~" + std::to_string(kCopies + 1) + ".DAT");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// System areas overwritten at random, thousands of times: whatever is
// detected, listed and read stays within the disk (the sanitizer build
// checks every access on the way).
TEST(HostileStructures, RandomDamageStaysWithinTheDisk) {
    d88test::N88Disk n88;
    n88.add(text("A"), text(""), 0, pattern(5000, 60));
    n88.add(text("B"), text(""), 0x80, pattern(300, 61));
    d88test::HuDisk hu;
    hu.add(text("A"), text("BIN"), 0x01, pattern(9000, 62));
    hu.add(text("B"), text(""), 0x04, pattern(700, 63));
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    const int sub = fat.addDirectory(-1, text("SUB"));
    fat.addFile(sub, text("A"), text(""), pattern(5000, 64));
    fat.addFile(-1, text("B"), text(""), pattern(100, 65));
    // Where the damage goes: byte ranges of sectors holding FATs and directory entries.
    struct Range {
        int logical;
        // A half-open range of bytes within the sector: from is included and to is not. A range
        // must not be empty, as its length is used as a divisor below.
        unsigned from, to;
    };
    struct Target {
        const char* label;
        // Held by value, so it stays as built while each round damages a copy of its own.
        d88test::LogicalDisk disk;
        std::vector<Range> ranges;
    };
    const int fatCluster = fat.clusterSector(fat.files()[0].clusters[0]);
    // The ranges cover the FAT entries of N88-BASIC's 160 and Hu-BASIC's 80 clusters, and the
    // first two directory entries of each. For FAT12 they are the boot sector's bytes 11 to 35,
    // the first FAT sector, two root entries, and the first four entries of SUB, "." and ".."
    // among them.
    const Target targets[] = {
        {"N88-BASIC", n88.disk, {{n88.systemSector(14), 0, 160}, {n88.systemSector(1), 0, 32}}},
        {"Hu-BASIC", hu.disk, {{d88test::HuDisk::kFatSector, 0, 80}, {d88test::HuDisk::kDirectorySector, 0, 64}}},
        {"FAT12", fat.withFats(), {{0, 11, 36}, {1, 0, 1024}, {fat.rootSector(), 0, 64}, {fatCluster, 0, 128}}},
    };
    // A fixed start value makes the damage the same in every run, so a failing round can be
    // repeated. One sequence runs through all three targets, and changing the rounds of one
    // changes the damage done to the next.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because the results are used with a remainder, which depends
        // mostly on low bits, and those are the weak ones of this generator.
        return state >> 8;
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.label);
        int recognised = 0;
        for (int round = 0; round < 100; ++round) {
            // Starting from the intact disk each time keeps the damage at four bytes or fewer. If
            // it added up over the rounds, the disk would soon no longer be recognised and the
            // lists would not be tested.
            d88test::LogicalDisk disk = target.disk;
            for (int k = 0; k < 4; ++k) {
                const Range& range = target.ranges[next() % target.ranges.size()];
                // Since C++17 the right side of an assignment is evaluated first, so the new byte
                // is drawn before its position. The remainder keeps the position inside the range.
                disk.sector(range.logical)[range.from + next() % (range.to - range.from)] = static_cast<unsigned char>(next());
            }
            Mounted m(disk.toDisk("DAMAGED"));
            const d88fs::Listing listing = d88fs::listFiles(m.reader());
            if (listing.format != nullptr) ++recognised;
            const auto total = static_cast<std::size_t>(disk.count());
            std::size_t sectors = 0;
            for (std::size_t i = 0; i < listing.entries.size(); ++i) {
                sectors += listing.entries[i].sectors.size();
                const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
                // No file can hold more than the disk does, whatever size or chain its damaged
                // entry claims. An ASSERT ends the test at the first round that breaks this.
                ASSERT_LE(data.bytes.size(), total * static_cast<std::size_t>(disk.geometry().sectorSize));
            }
            // Each cluster has at most one owner, so even the sectors of all entries together
            // cannot exceed the disk. Checking every file by itself would not show a cluster given
            // out twice.
            ASSERT_LE(sectors, total);
            (void)d88fs::outputPaths(listing);
        }
        // Most damage leaves the file system recognised, so its lists and reads are exercised.
        EXPECT_GT(recognised, 50);
    }
}

// ---------------------------------------------------------------------------
// Detection: structures that do not check out are no file system.

struct NotAFileSystem {
    const char* label;
    std::function<d88test::DiskSpec()> make;
};

// Builds a valid disk and hands its boot sector to the callback before the image is made. The
// cases that use it thus differ from the accepted disk in what the callback changes and in nothing
// else.
d88test::DiskSpec fatWithBoot(const std::function<void(Bytes&)>& bend) {
    d88test::FatDisk d(d88test::FatForm::TwoDD9);
    d.addFile(-1, text("FILE"), text("TXT"), text("data"));
    bend(d.disk.sector(0));
    return d.build();
}

const NotAFileSystem kNotFileSystems[] = {
    {"the standard sample", [] { return d88test::standardDisk(); }},
    {"the standard sample, scrambled",
     [] {
         auto disk = d88test::standardDisk();
         // The sample is no file system in either order, so scrambling must not make its sectors
         // look like one.
         d88test::scrambleSectors(disk);
         return disk;
     }},
    {"FAT12: bytes per sector other than the sector's size", [] { return fatWithBoot([](Bytes& b) { d88test::putLe16(b, 0x0B, 1024); }); }},
    {"FAT12: 3 sectors per cluster", [] { return fatWithBoot([](Bytes& b) { b[0x0D] = 3; }); }},
    {"FAT12: no FAT", [] { return fatWithBoot([](Bytes& b) { b[0x10] = 0; }); }},
    {"FAT12: no root entries", [] { return fatWithBoot([](Bytes& b) { d88test::putLe16(b, 0x11, 0); }); }},
    {"FAT12: more sectors than the disk holds", [] { return fatWithBoot([](Bytes& b) { d88test::putLe16(b, 0x13, 2880); }); }},
    {"FAT12: a FAT too small for its clusters", [] { return fatWithBoot([](Bytes& b) { d88test::putLe16(b, 0x16, 1); }); }},
    {"FAT12: a media byte FAT entry 0 does not hold", [] { return fatWithBoot([](Bytes& b) { b[0x15] = 0xF8; }); }},
    {"FAT12: three heads", [] { return fatWithBoot([](Bytes& b) { d88test::putLe16(b, 0x1A, 3); }); }},
    {"FAT12: FAT entry 1 free",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         // Entries 0 and 1 belong to no cluster, as clusters begin at 2, and must hold reserved
         // values. A free code in entry 1 shows that this is not a FAT.
         d.setFat(1, 0);
         return d.build();
     }},
    {"FAT12: the last track missing",
     [] {
         d88test::FatDisk d(d88test::FatForm::TwoDD9);
         auto disk = d.build();
         // 80 cylinders with two sides are tracks 0 to 159. The boot sector still gives the full
         // sector count, which the remaining tracks cannot hold.
         disk.tracks.erase(159);
         return disk;
     }},
    {"N88-BASIC: the system track's FAT entries not reserved",
     [] {
         d88test::N88Disk d;
         d.add(text("FILE"), text(""), 0, text("x"));
         // 0xFF is the code for a free cluster. 75 is the second cluster of the system track, so
         // the FAT would offer part of itself and the directory to new files.
         d.setFat(75, 0xFF);
         return d.build();
     }},
    {"N88-BASIC: its one directory entry starting past the last cluster",
     [] {
         d88test::N88Disk d;
         d.add(text("FILE"), text(""), 0, text("x"));
         const auto at = d.files()[0].entry;
         // Byte 10 of the entry is its start cluster, and 200 is past the last one, 159. With a
         // single entry on the disk that makes the whole directory implausible.
         d.entryBytes(0)[at.offset + 10] = 200;
         return d.build();
     }},
    {"N88-BASIC: two of three directory entries starting past the last cluster",
     [] {
         d88test::N88Disk d;
         for (int i = 0; i < 3; ++i) d.add(text("F" + std::to_string(i)), text(""), 0, text("x"));
         // Two bad entries out of three are refused, while one out of three is accepted by the
         // test further down. The directory is judged by its entries as a whole.
         for (int i : {0, 2}) d.entryBytes(i)[d.files()[static_cast<std::size_t>(i)].entry.offset + 10] = 200;
         return d.build();
     }},
    {"Hu-BASIC: the system clusters not chained",
     [] {
         d88test::HuDisk d;
         d.add(text("FILE"), text(""), 0x01, text("x"));
         // 0x00 is Hu-BASIC's code for a free cluster. Cluster 1 is one of the two the system
         // takes, so it has to be chained and cannot be free.
         d.setFat(1, 0x00);
         return d.build();
     }},
    {"Hu-BASIC: its one directory entry starting past the last cluster",
     [] {
         d88test::HuDisk d;
         d.add(text("FILE"), text(""), 0x01, text("x"));
         const auto at = d.files()[0].entry;
         // Byte 0x1E holds the low seven bits of the start cluster; 90 fits into them but lies
         // past the disk's 80 clusters.
         d.entryBytes(0)[at.offset + 0x1E] = 90;
         return d.build();
     }},
};

TEST(Detection, StructuresThatDoNotCheckOutAreNoFileSystem) {
    for (const NotAFileSystem& c : kNotFileSystems) {
        SCOPED_TRACE(c.label);
        Mounted m(c.make());
        EXPECT_EQ(d88fs::detect(m.reader()).format, nullptr);
        // listFiles is checked beside detect because it is called on its own by other code paths
        // here. It must come to the same verdict and give no entries, not a partial list.
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        EXPECT_EQ(listing.format, nullptr);
        EXPECT_TRUE(listing.entries.empty());
    }
}

// The unbent disks of the table above are each taken for what they are, so
// that the table's cases fail for the one field they bend.
TEST(Detection, TheUnbentDisksAreRecognised) {
    // The same helper with a callback that does nothing. If this disk were refused for some other
    // reason, every boot sector case of the table would pass without testing its field.
    Mounted fat(fatWithBoot([](Bytes&) {}));
    EXPECT_STREQ(d88fs::formatCode(d88fs::detect(fat.reader()).format), "fat12");
    d88test::N88Disk n88;
    n88.add(text("FILE"), text(""), 0, text("x"));
    Mounted n(n88.build());
    EXPECT_STREQ(d88fs::formatCode(d88fs::detect(n.reader()).format), "n88_basic");
    d88test::HuDisk hu;
    hu.add(text("FILE"), text(""), 0x01, text("x"));
    Mounted h(hu.build());
    EXPECT_STREQ(d88fs::formatCode(d88fs::detect(h.reader()).format), "hu_basic");
}

// A file system is known by its own structures and the shape of its
// directory as a whole: one entry that starts past the disk's clusters is
// listed as a damaged file, short because its chain points past them, and
// the other files are read as they are.
TEST(Detection, OneEntryPastTheClustersIsListedAsDamaged) {
    struct Case {
        const char* label;
        const char* code;
        // Takes the contents from outside, so that the same three files are used on each format
        // and the results can be compared with one list. It must bend the second file and leave
        // the others alone.
        std::function<d88test::DiskSpec(const std::vector<Bytes>&)> make;  // files 0, 1, 2; 1 bent
    };
    const Case cases[] = {
        {"FAT12", "fat12",
         [](const std::vector<Bytes>& files) {
             d88test::FatDisk d(d88test::FatForm::TwoDD9);
             for (std::size_t i = 0; i < files.size(); ++i) d.addFile(-1, text("F" + std::to_string(i)), text(""), files[i]);
             const auto at = d.files()[1].entry;
             // 3,000 fits the field but is past the clusters of a 720 KB disk. It goes into the
             // directory entry, so the FAT chain of the file stays intact, only nothing leads to
             // it.
             d88test::putLe16(d.sectorOf(at), at.offset + 0x1A, 3000);
             return d.build();
         }},
        {"N88-BASIC", "n88_basic",
         [](const std::vector<Bytes>& files) {
             d88test::N88Disk d;
             for (std::size_t i = 0; i < files.size(); ++i) d.add(text("F" + std::to_string(i)), text(""), 0x01, files[i]);
             d.entryBytes(1)[d.files()[1].entry.offset + 10] = 200;
             return d.build();
         }},
        {"Hu-BASIC", "hu_basic",
         [](const std::vector<Bytes>& files) {
             d88test::HuDisk d;
             for (std::size_t i = 0; i < files.size(); ++i) d.add(text("F" + std::to_string(i)), text(""), 0x01, files[i]);
             d.entryBytes(1)[d.files()[1].entry.offset + 0x1E] = 90;
             return d.build();
         }},
        {"Hu-BASIC, byte 0x1D of the start cluster set", "hu_basic",
         [](const std::vector<Bytes>& files) {
             d88test::HuDisk d;
             for (std::size_t i = 0; i < files.size(); ++i) d.add(text("F" + std::to_string(i)), text(""), 0x01, files[i]);
             // Byte 0x1D counts in units of 16,384 clusters. The two lower bytes still hold the
             // right start, so a reader that ignored this byte would read the file as whole and
             // fail here.
             d.entryBytes(1)[d.files()[1].entry.offset + 0x1D] = 0x01;  // its cluster plus 16,384
             return d.build();
         }},
    };
    // Whole sectors, so that N88-BASIC's files read as they were written.
    const std::vector<Bytes> files = {pattern(512, 19), pattern(1024, 20), pattern(2048, 21)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Mounted m(c.make(files));
        // Detection is checked by itself first, because the entries are only worth looking at if
        // one damaged file in three leaves the disk recognised.
        EXPECT_STREQ(d88fs::formatCode(d88fs::detect(m.reader()).format), c.code);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), c.code);
        ASSERT_EQ(listing.entries.size(), 3u);
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(i);
            const d88fs::FileData data = d88fs::readFile(m.reader(), listing, i);
            // The bent file keeps its place in the list, so the indices of the others do not
            // shift. It has neither sectors nor bytes, since not even its first cluster can be
            // reached.
            if (i == 1) {
                EXPECT_EQ(listing.entries[i].chainEnd, ChainEnd::OutOfRange);
                EXPECT_TRUE(listing.entries[i].sectors.empty());
                EXPECT_EQ(data.status, FileStatus::Short);
                EXPECT_EQ(data.stop, FileStop::Chain);
                EXPECT_EQ(data.chainEnd, ChainEnd::OutOfRange);
                EXPECT_TRUE(data.bytes.empty());
            } else {
                EXPECT_EQ(data.status, FileStatus::Whole);
                EXPECT_TRUE(d88test::sameBytes(data.bytes, files[i]));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sector devices, and links written back to the FAT

using d88fs::detail::Link;
using d88fs::detail::LinkKind;

// The reader's device reads but answers every write, a FAT's too, with
// NotWritable.
TEST(SectorDevices, TheReadersDeviceTakesNoWrites) {
    d88test::N88Disk built;
    built.add(text("FILE"), text(""), 0, pattern(300, 70));
    Mounted m(built.build());
    d88fs::ReaderDisk disk(m.reader());
    d88fs::detail::Volume volume;
    // detectVolume fills in the volume and returns its format, or null if it knows none. Geometry,
    // the FAT's place and the links used below are only meaningful once it has succeeded.
    ASSERT_NE(d88fs::detail::detectVolume(disk, volume), nullptr);
    const std::unique_ptr<d88fs::SectorDevice> device = disk.open(volume.geometry);
    Bytes sector(256);
    // Devices address sectors by logical number, and the buffer must be a sector long, 256 bytes
    // here. A successful read shows that the refusals below come from writing and not from a
    // device that does nothing.
    ASSERT_TRUE(device->read(volume.fat.first, sector).ok());
    EXPECT_TRUE(d88test::sameBytes(sector, built.disk.sector(volume.fat.first)));
    EXPECT_EQ(device->write(volume.fat.first, Bytes(256, 0)), d88fs::WriteStatus::NotWritable);
    // Changes a link in memory so that the volume and the FAT on the disk no longer agree and
    // there is something to write. The refusal has to come back through writeLinks, not only from
    // the device itself.
    volume.link(0) = Link{LinkKind::Free, 0};
    EXPECT_EQ(d88fs::detail::writeLinks(*device, volume), d88fs::WriteStatus::NotWritable);
}

// A disk as a builder made it, with its files; with code >= 0, the FAT
// entry of cluster holds code instead, as the builder writes it.
struct LinkDisk {
    // The disk and the record of its files travel together, because the builder that made them is
    // gone when the function returns.
    d88test::LogicalDisk disk;
    std::vector<d88test::PlacedFile> files;
};

// Called with -1 for the disk as built, and with a code for the disk as it should look after the
// change. Both go through the same steps, so they differ only in that entry.
LinkDisk fatLinkDisk(int cluster, int code) {
    d88test::FatDisk d(d88test::FatForm::TwoDD9);
    d.addFile(-1, text("THREE"), text(""), pattern(1024 * 3, 80));  // clusters 2, 3, 4
    d.addFile(-1, text("ONE"), text(""), pattern(100, 81));         // cluster 5
    // Codes that say what others say too, to be written back as they are.
    d.setFat(5, 0xFF8);
    d.setFat(600, 0xFF7);
    d.setFat(601, 0x001);
    // Applied last, so that the requested code wins over the ones set above if they name the same
    // cluster.
    if (code >= 0) d.setFat(cluster, static_cast<unsigned>(code));
    return {d.withFats(), d.files()};
}

LinkDisk n88LinkDisk(int cluster, int code) {
    d88test::N88Disk d;
    // 20 sectors fill two clusters of 8 and use 4 of the third. The cases change cluster 1, a link
    // in the middle, and cluster 3, the single end code of ONE.
    d.add(text("THREE"), text(""), 0, pattern(256 * 20, 82));  // clusters 0, 1, 2
    d.add(text("ONE"), text(""), 0x80, pattern(300, 83));       // cluster 3
    if (code >= 0) d.setFat(cluster, static_cast<unsigned char>(code));
    return {d.disk, d.files()};
}

LinkDisk huLinkDisk(int cluster, int code) {
    d88test::HuDisk d;
    d.add(text("THREE"), text("BIN"), 0x01, pattern(4096 * 3, 84));  // clusters 2, 3, 4
    d.add(text("TEXT"), text(""), 0x04, text("10 END\r\n\x1A"));    // cluster 5
    if (code >= 0) d.setFat(cluster, static_cast<unsigned char>(code));
    return {d.disk, d.files()};
}

// code: the low byte, and the high bits' byte << 8.
LinkDisk huWideLinkDisk(d88test::HuForm form, int cluster, int code) {
    d88test::HuDisk d(form);
    // The chain crosses 128 twice, 140 to 3 and 3 to 141, so there are links with and without high
    // bits even before anything is changed.
    d.add(text("THREE"), text("BIN"), 0x01, pattern(4096 * 3, 85), 0, 0, {140, 3, 141});
    d.add(text("TEXT"), text(""), 0x04, text("10 END\r\n\x1A"), 0, 0, {129});
    if (code >= 0) {
        // The entry is split into two bytes kept apart in the FAT, and both are always set. A code
        // such as 5 therefore clears the high part too, which is what the case of cluster 140
        // needs.
        d.setFat(cluster, static_cast<unsigned char>(code & 0xFF));
        d.setHigh(cluster, static_cast<unsigned char>(code >> 8));
    }
    return {d.disk, d.files()};
}
// The table calls its builders through a pointer taking a cluster and a code, so the form has to
// be fixed in a function of its own for each geometry.
LinkDisk hu2ddLinkDisk(int cluster, int code) { return huWideLinkDisk(d88test::HuForm::TwoDD, cluster, code); }
LinkDisk hu2hdLinkDisk(int cluster, int code) { return huWideLinkDisk(d88test::HuForm::TwoHD, cluster, code); }

struct LinkCase {
    const char* label;
    LinkDisk (*make)(int cluster, int code);
    int cluster;
    // The link as the volume keeps it, in terms common to all formats: its kind and a number,
    // which is the next cluster for Next and the sectors used for End.
    Link changed;
    int code;  // what the format writes for it
};

// The first logical sector in which two disks differ, -1 for none.
int firstDifference(const d88test::LogicalDisk& a, const d88test::LogicalDisk& b) {
    // Compares whole sectors and returns a number, so that a failure says where the disks part.
    // Both disks must have the same geometry, as the count is taken from the first.
    for (int s = 0; s < a.count(); ++s) {
        if (a.sector(s) != b.sector(s)) return s;
    }
    return -1;
}

// Through a writable device: the links of a disk written back unchanged
// leave every byte as it was, and the disk lists and reads as built through
// the devices; one link changed is written to every copy of the FAT as the
// builder writes its code, nothing else changes, and the link reads back
// as changed.
TEST(Links, WrittenBackAsReadOrAsChanged) {
    // The codes follow from the links. N88-BASIC adds the sectors used to 0xC0, so 5 is 0xC5;
    // Hu-BASIC adds one less to 0x80, so 5 is 0x84 and 16 is 0x8F. A Hu-BASIC link to 150 is 22 in
    // the low byte and 1 in the high one. FAT12's 0xFFF holds no count.
    const LinkCase cases[] = {
        {"FAT12: an odd cluster's entry, the high 12 bits of its pair", fatLinkDisk, 3, {LinkKind::End, 2}, 0xFFF},
        {"FAT12: an even cluster's entry, the low 12 bits of its pair", fatLinkDisk, 4, {LinkKind::Next, 700}, 700},
        {"FAT12: a free cluster marked bad", fatLinkDisk, 9, {LinkKind::Reserved, 0}, 0xFF7},
        {"N88-BASIC", n88LinkDisk, 1, {LinkKind::Free, 0}, 0xFF},
        {"N88-BASIC: an end code", n88LinkDisk, 3, {LinkKind::End, 5}, 0xC5},
        {"Hu-BASIC", huLinkDisk, 3, {LinkKind::End, 5}, 0x84},
        {"Hu-BASIC 2DD: a link past 127, its high bits 128 bytes on", hu2ddLinkDisk, 3, {LinkKind::Next, 150},
         0x0100 | (150 & 0x7F)},
        {"Hu-BASIC 2DD: a link below 128 clears the high bits", hu2ddLinkDisk, 140, {LinkKind::Next, 5}, 5},
        {"Hu-BASIC 2HD: an end code past cluster 127", hu2hdLinkDisk, 141, {LinkKind::End, 16}, 0x8F},
        {"Hu-BASIC 2HD: a cluster freed", hu2hdLinkDisk, 129, {LinkKind::Free, 0}, 0x00},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Three builds of the same disk: this one is written to through the device, the next stays
        // as it was for comparison, and the third has the code put in by the builder itself.
        LinkDisk built = c.make(c.cluster, -1);
        const LinkDisk original = c.make(c.cluster, -1);
        const LinkDisk expected = c.make(c.cluster, c.code);
        // The memory disk works on built.disk directly, which is why the comparisons below look at
        // that and not at anything the device returns.
        d88test::MemoryDisk disk(built.disk);
        d88fs::detail::Volume volume;
        ASSERT_NE(d88fs::detail::detectVolume(disk, volume), nullptr);
        const std::unique_ptr<d88fs::SectorDevice> device = disk.open(volume.geometry);

        // The first write changes no link. It must succeed and still leave the disk byte for byte
        // as it was, including codes that have more than one spelling.
        ASSERT_EQ(d88fs::detail::writeLinks(*device, volume), d88fs::WriteStatus::Written);
        EXPECT_EQ(firstDifference(built.disk, original.disk), -1);
        // Done before the link is changed, since most of the changes cut or redirect a chain and
        // the files would no longer read as built.
        const d88fs::Listing listing = d88fs::listFiles(disk);
        ASSERT_EQ(listing.format, volume.format);
        ASSERT_EQ(listing.entries.size(), built.files.size());
        for (std::size_t i = 0; i < built.files.size(); ++i) {
            const d88fs::FileData data = d88fs::readFile(*device, listing, i);
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, built.files[i].expected));
        }

        volume.link(c.cluster) = c.changed;
        ASSERT_EQ(d88fs::detail::writeLinks(*device, volume), d88fs::WriteStatus::Written);
        // The expected disk was written by the builder, so this checks the code, its place in the
        // byte and every copy of the FAT at once. A neighbouring FAT12 entry sharing a byte with
        // the changed one would show here if it were disturbed.
        EXPECT_EQ(firstDifference(built.disk, expected.disk), -1);
        // A fresh volume read from the disk, so that the links compared below come from the
        // written bytes and not from the memory they were written from.
        d88fs::detail::Volume again;
        ASSERT_EQ(d88fs::detail::detectVolume(disk, again), volume.format);
        EXPECT_TRUE(again.link(c.cluster) == c.changed);
        // The remaining links are compared too: the change must not have altered what any other
        // cluster says.
        EXPECT_TRUE(again.links == volume.links);
    }
}

// ---------------------------------------------------------------------------
// Output names

struct NameCase {
    // The raw fields of a directory entry, padded to the length the format gives them: 8 for
    // FAT12, 6 for N88-BASIC and 13 for Hu-BASIC, with 3 for the extension.
    Bytes name, extension;
    const char* format;  // the code of the format whose name rules apply
    std::string expected;
};

// Taking ints lets the tables mix values such as 0xB1 with character literals; as plain chars,
// values above 0x7F would be a narrowing error where char is signed.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<unsigned char>(b));
    return out;
}

TEST(OutputName, Rules) {
    const NameCase cases[] = {
        {field("ABC", 8), field("TXT", 3), "fat12", "ABC.TXT"},
        {field("ABC", 8), field("", 3), "fat12", "ABC"},
        {field("A B", 8), field("T X", 3), "fat12", "A B.T X"},
        {field("PROG", 6), field("A", 3), "n88_basic", "PROG.A"},
        // Half-width katakana, on every file system.
        {field(bytes({0xB1, 0xB2, 0xDF}), 6), field("", 3), "n88_basic", "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBE\x9F"},
        {field(bytes({0xA1}), 13), field(bytes({0xDE}), 3), "hu_basic", "\xEF\xBD\xA1.\xEF\xBE\x9E"},
        // Shift_JIS pairs on FAT12 only: U+3042 and U+4E9C.
        {field(bytes({0x82, 0xA0, 0x88, 0x9F}), 8), field("", 3), "fat12", "\xE3\x81\x82\xE4\xBA\x9C"},
        {field(bytes({0x82, 0xA0}), 6), field("", 3), "n88_basic", "%82%A0"},
        // A lead byte without its trail byte.
        {field(bytes({'A', 0x82}), 8), field("", 3), "fat12", "A%82"},
        // Separators, reserved characters, control bytes, 0x7F, 0xFF and % itself.
        {field("A/B\\C", 8), field(":*?", 3), "fat12", "A%2FB%5CC.%3A%2A%3F"},
        {field("\"<>|", 13), field("%", 3), "hu_basic", "%22%3C%3E%7C.%25"},
        {field(bytes({0x00, 0x1F, 0x7F, 0xFF, 0x80, 0xA0}), 13), field("", 3), "hu_basic", "%00%1F%7F%FF%80%A0"},
        // A first byte 0x05 on FAT12 stands for 0xE5.
        {field(bytes({0x05}), 8), field("", 3), "fat12", "%E5"},
        {field(bytes({0x05}), 6), field("", 3), "n88_basic", "%05"},
        // Dots: ".." and "." never name a directory; a trailing dot or space is escaped.
        {field("..", 6), field("", 3), "n88_basic", ".%2E"},
        {field(".", 6), field("", 3), "n88_basic", "%2E"},
        {field("../X", 6), field("", 3), "n88_basic", "..%2FX"},
        {field("ABC.", 8), field("", 3), "fat12", "ABC%2E"},
        {field("A", 8), field("B.", 3), "fat12", "A.B%2E"},
        {field("A", 13), field(bytes({' ', 'B'}), 3), "hu_basic", "A. B"},
        // Windows device names, any case, with or without extension.
        {field("CON", 8), field("", 3), "fat12", "_CON"},
        {field("nul", 6), field("TXT", 3), "n88_basic", "_nul.TXT"},
        {field("Com1", 8), field("", 3), "fat12", "_Com1"},
        {field("LPT9", 13), field("BAS", 3), "hu_basic", "_LPT9.BAS"},
        {field("AUX", 8), field("", 3), "fat12", "_AUX"},
        {field("PRN", 8), field("", 3), "fat12", "_PRN"},
        {field("COM0", 8), field("", 3), "fat12", "COM0"},
        {field("CONX", 8), field("", 3), "fat12", "CONX"},
        {field("LPT", 8), field("", 3), "fat12", "LPT"},
        {field("CONIN$", 8), field("", 3), "fat12", "_CONIN$"},
        {field("conout$", 13), field("BAS", 3), "hu_basic", "_conout$.BAS"},
        // Nothing left: "_".
        {field("", 8), field("", 3), "fat12", "_"},
        {field("", 6), field("BAS", 3), "n88_basic", ".BAS"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string expected;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] == '\\' && i + 3 < c.expected.size() && c.expected[i + 1] == 'x') {
                expected += static_cast<char>(std::stoi(c.expected.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                expected += c.expected[i];
            }
        }
        // The rules are looked up through the format's code, so the same bytes can give different
        // names: 0x82 0xA0 is one character on FAT12 and two escapes on N88-BASIC.
        EXPECT_EQ(d88fs::outputName(c.name, c.extension, d88fs::findFormat(c.format)->names), expected);
    }
}

TEST(OutputName, DistinctWithinADirectory) {
    using Names = std::vector<std::string>;
    // The suffix goes before the last dot, so a.b.c becomes a.b~2.c, and at the end if the only
    // dot is the first character, as in .bas. Names are compared without regard to case but keep
    // the case they came with.
    const std::pair<Names, Names> cases[] = {
        {{"A.TXT", "a.txt", "A.txt"}, {"A.TXT", "a~2.txt", "A~3.txt"}},
        // A suffixed name never takes the name of another entry, before or after it.
        {{"A.TXT", "a.txt", "A~2.TXT"}, {"A.TXT", "a~3.txt", "A~2.TXT"}},
        {{"X~2", "X", "x"}, {"X~2", "X", "x~3"}},
        {{"NOEXT", "noext"}, {"NOEXT", "noext~2"}},
        {{".BAS", ".bas"}, {".BAS", ".bas~2"}},
        {{"A.B.C", "a.b.c"}, {"A.B.C", "a.b~2.c"}},
        {{"ONE", "TWO"}, {"ONE", "TWO"}},
    };
    for (const auto& [names, expected] : cases) {
        SCOPED_TRACE(expected.back());
        EXPECT_EQ(d88fs::distinctNames(names), expected);
    }
}

// Names one to a case-insensitive file system, in any script, and names that
// only look alike: Unicode's simple folding, neither its full nor its Turkic
// one. The second name of each pair as it is given out after the first.
TEST(OutputName, FoldedAsUnicodeFoldsCase) {
    struct Pair {
        const char* what;
        // The strings are UTF-8 bytes. Where given equals second the two names are different to
        // the folding and nothing is added; otherwise it is second with ~2 put in.
        std::string first, second, given;
    };
    const Pair cases[] = {
        {"full-width Latin", "\xEF\xBC\xA1", "\xEF\xBD\x81", "\xEF\xBD\x81~2"},
        {"Greek alpha", "\xCE\x91.TXT", "\xCE\xB1.txt", "\xCE\xB1~2.txt"},
        {"Greek final sigma", "\xCE\xA3", "\xCF\x82", "\xCF\x82~2"},
        {"Cyrillic a", "\xD0\x90", "\xD0\xB0", "\xD0\xB0~2"},
        {"Latin with an acute", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9~2"},
        {"Cherokee, whose small letters fold to the capitals", "\xE1\x8E\xA0", "\xEA\xAD\xB0", "\xEA\xAD\xB0~2"},
        {"capital sharp s (status S)", "\xE1\xBA\x9E", "\xC3\x9F", "\xC3\x9F~2"},
        {"Kelvin sign", "\xE2\x84\xAA", "k", "k~2"},
        {"Deseret, past the BMP", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8~2"},
        {"sharp s is not ss (status F)", "\xC3\x9F", "ss", "ss"},
        {"I is not dotless i (status T)", "I", "\xC4\xB1", "\xC4\xB1"},
        {"capital I with a dot is not i", "\xC4\xB0", "i", "i"},
        {"e is not e with an acute", "e", "\xC3\xA9", "\xC3\xA9"},
        {"half-width and full-width katakana", "\xEF\xBD\xB1", "\xE3\x82\xA2", "\xE3\x82\xA2"},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.what);
        // The first name must come out unchanged in every pair: the one that comes later gives
        // way, whichever of the two is the capital.
        EXPECT_EQ(d88fs::distinctNames({c.first, c.second}), (std::vector<std::string>{c.first, c.given}));
    }
}

// Device names, the console's and the ports with a superscript digit too,
// in any ASCII case, with or without an extension.
TEST(OutputName, DeviceNames) {
    // The bytes C2 B9, C2 B2 and C2 B3 are the superscript digits 1, 2 and 3 in UTF-8. Only the
    // part before the dot decides, so CONOUT$.TXT is a device, while one character more, as in
    // COM10 or CONIN$$, makes an ordinary name.
    const std::pair<std::string, bool> cases[] = {
        {"CON", true}, {"conin$", true}, {"CONOUT$.TXT", true}, {"ConIn$.", true},
        {"COM1", true}, {"lpt9.bas", true},
        {"COM\xC2\xB9", true}, {"com\xC2\xB2.txt", true}, {"LPT\xC2\xB3", true}, {"Lpt\xC2\xB9.X", true},
        {"COM0", false}, {"COM10", false}, {"CONIN", false}, {"CONIN$$", false}, {"CONOUT", false},
        // Superscript four and subscript one are no ports; nor is a
        // full-width CON.
        {"COM\xE2\x81\xB4", false}, {"LPT\xE2\x82\x81", false}, {"COM\xC2\xB9\xC2\xB9", false},
        {"\xEF\xBC\xA3\xEF\xBC\xAF\xEF\xBC\xAE", false},
        {"XCONIN$", false}, {"COM", false},
    };
    for (const auto& [name, device] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d88fs::deviceName(name), device);
    }
}

// A listing's names as output paths: katakana, escapes and names equal after
// folding, from an N88-BASIC disk.
TEST(OutputName, PathsOfAListing) {
    d88test::N88Disk d;
    // Half-width katakana are one byte each on the disk and three bytes each in the UTF-8 path,
    // which the expected list spells out.
    d.add(bytes({0xB1, 0xB2, 0xB3}), text(""), 0, text("a"));
    d.add(text("abc"), text(""), 0, text("b"));
    // Equal to the entry before it once case is folded, so it becomes ABC~2. The earlier abc keeps
    // its name.
    d.add(text("ABC"), text(""), 0, text("c"));
    d.add(text("../X"), text(""), 0, text("d"));
    d.add(text(".."), text(""), 0, text("e"));
    d.add(text("CON"), text("BAS"), 0, text("f"));
    Mounted m(d.build());
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "n88_basic");
    // Escaping comes out before any path is formed: the slash of "../X" turns into %2F, so the
    // name stays a single component and cannot lead out of the output directory.
    EXPECT_EQ(d88fs::outputPaths(listing),
              (std::vector<std::string>{"\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3", "abc", "ABC~2", "..%2FX", ".%2E",
                                        "_CON.BAS"}));
}

// ---------------------------------------------------------------------------
// FAT12 images made by mtools at test time: a second maker of the disk, and
// mtype and mdir as a second opinion on what it holds.

#if !defined(_WIN32)

bool haveMtools() {
    // The command succeeds only if all five tools are found, since && stops at the first that is
    // missing. The braces group them so that one redirection silences them all.
    return std::system("{ command -v mformat && command -v mcopy && command -v mmd && command -v mtype && "
                       "command -v mdir; } >/dev/null 2>&1") == 0;
}

// The ASSERT returns from this function only. The failure is recorded and the command printed, but
// the calling test goes on to its next step.
void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Collects what a command writes to standard output. The bytes are taken as fread counts them, so
// zero bytes in a file printed by mtype are kept. If the pipe cannot be opened the result is
// empty.
Bytes capture(const std::string& command) {
    Bytes out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    unsigned char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

struct MtoolsForm {
    const char* label;
    const char* format;  // mformat's geometry options
    // In the order cylinders, heads, sectors, bytes per sector. It has to describe the same disk
    // as the mformat options beside it, because the raw image carries no division into tracks that
    // could be checked against.
    d88test::FsGeometry geometry;
};

class Mtools : public ::testing::TestWithParam<MtoolsForm> {};

TEST_P(Mtools, ImagesItMakesListAndReadAsItSays) {
    // The tools are not part of the build, so a machine without them reports the test as skipped
    // and not as failed.
    if (!haveMtools()) GTEST_SKIP() << "mtools is not installed (Debian: apt-get install mtools)";
    const MtoolsForm& form = GetParam();
    d88test::TempDir dir;
    const std::string image = dir.file("disk.img");
    // The option that names the image, with a space at each end so it can be joined between a
    // command and its arguments. The quotes keep a temporary path with spaces in one piece.
    const std::string at = " -i \"" + image + "\" ";
    shell(std::string("mformat -C") + at + form.format + " ::");
    // The sizes include none at all and 1,025, one byte more than 1,024, which spills into another
    // sector on every form. The subdirectories test paths as mtools writes them.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"ONE.TXT", text("one line\r\n")},
        {"EMPTY", {}},
        {"BIG.DAT", pattern(40000, 50)},
        {"SUB/INNER.BIN", pattern(3000, 51)},
        {"SUB/DEEP/LEAF.TXT", pattern(1025, 52)},
    };
    // The directories must exist before mcopy puts files into them, and SUB has to be made before
    // DEEP inside it.
    shell("mmd" + at + "::SUB ::SUB/DEEP");
    for (const auto& [path, content] : files) {
        const std::string host = dir.file("host");
        // One host file is rewritten for each content, and the name on the disk comes from the
        // target given to mcopy.
        d88test::writeFile(host, content);
        shell("mcopy" + at + "\"" + host + "\" \"::" + path + "\"");
    }

    // The raw image is cut into sectors by the geometry and given sector IDs, which turns it into
    // the same kind of spec the other tests mount.
    const d88test::DiskSpec disk = d88test::LogicalDisk::fromRaw(form.geometry, d88test::readFile(image)).toDisk("MTOOLS");
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        Mounted m(arranged(disk, scrambled));
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_STREQ(d88fs::formatCode(listing.format), "fat12");
        EXPECT_EQ(listing.geometry.sectorSize, form.geometry.sectorSize);
        EXPECT_EQ(listing.geometry.sectorsPerTrack, form.geometry.sectors);
        const std::vector<std::string> paths = d88fs::outputPaths(listing);

        // mdir's bare recursive listing names the same directories and files.
        std::vector<std::string> ours, theirs;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Brings our paths into mdir's form: "::/" in front and a slash after directories, so
            // SUB/DEEP becomes "::/SUB/DEEP/".
            ours.push_back("::/" + paths[i] + (listing.entries[i].type == FileType::Directory ? "/" : ""));
        }
        const Bytes listed = capture("mdir -/ -b" + at + "::");
        std::string line;
        // Splits the output at line feeds, drops carriage returns and passes over blank lines, so
        // only the names remain to be compared.
        for (unsigned char b : listed) {
            if (b == '\n') {
                if (!line.empty()) theirs.push_back(line);
                line.clear();
            } else if (b != '\r') {
                line += static_cast<char>(b);
            }
        }
        // The two lists may walk the directories in different orders, so both are sorted and only
        // their contents count.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);

        for (const auto& [path, content] : files) {
            SCOPED_TRACE(path);
            const auto found = std::find(paths.begin(), paths.end(), path);
            ASSERT_NE(found, paths.end());
            const d88fs::FileData data =
                d88fs::readFile(m.reader(), listing, static_cast<std::size_t>(found - paths.begin()));
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, content));
            // The content is compared twice: with what was put in, and with what mtype gets out.
            // The second shows that both readers agree on the image as it stands.
            EXPECT_TRUE(d88test::sameBytes(data.bytes, capture("mtype" + at + "\"::" + path + "\"")));
        }
    }
}

// For the third form the geometry is given in parts: 77 tracks, 2 heads, 8 sectors, and size code
// 3, which is 128 << 3 = 1,024 bytes.
INSTANTIATE_TEST_SUITE_P(Forms, Mtools,
                         ::testing::Values(MtoolsForm{"TwoHD18", "-f 1440", {80, 2, 18, 512}},
                                           MtoolsForm{"TwoDD9", "-f 720", {80, 2, 9, 512}},
                                           MtoolsForm{"Pc98TwoHD", "-t 77 -h 2 -s 8 -S 3 -M 1024", {77, 2, 8, 1024}}),
                         [](const auto& p) { return std::string(p.param.label); });

// A disk mformat made, one of whose root entries is bent to start past the
// last cluster: still FAT12, that file short by its chain, the others whole.
TEST(MtoolsDamaged, AnEntryPastTheClustersLeavesTheDiskFat12) {
    if (!haveMtools()) GTEST_SKIP() << "mtools is not installed (Debian: apt-get install mtools)";
    d88test::TempDir dir;
    const std::string image = dir.file("disk.img");
    const std::string at = " -i \"" + image + "\" ";
    shell("mformat -C" + at + "-f 720 ::");
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"ONE.TXT", pattern(700, 53)}, {"TWO.DAT", pattern(5000, 54)}, {"THREE.BIN", pattern(1500, 55)}};
    for (const auto& [name, content] : files) {
        const std::string host = dir.file("host");
        d88test::writeFile(host, content);
        shell("mcopy" + at + "\"" + host + "\" \"::" + name + "\"");
    }
    Bytes raw = d88test::readFile(image);
    // The root directory, after the reserved sectors and the FATs the boot sector gives.
    namespace fat = d88fs::fat;
    // The result is an offset in bytes. With 1 reserved sector and 2 FATs of 3 sectors each, the
    // root directory begins at sector 7, which is byte 3,584. The factor of 512 fits the 720 KB
    // format made above.
    const std::size_t root =
        (d88::le16(&raw[fat::kReservedSectors]) + std::size_t{raw[fat::kFatCount]} * d88::le16(&raw[fat::kFatSectors])) *
        512;
    // A directory entry starts with the name padded to 8 characters and the extension to 3,
    // without a dot, so this is how TWO.DAT appears in the raw bytes.
    const Bytes two = text("TWO     DAT");
    std::size_t entry = root;
    // Steps from entry to entry through the first sector of the root directory, which holds 16 of
    // them, more than enough for three files. Comparing only at entry boundaries avoids a chance
    // match elsewhere.
    while (entry < root + 512 && !std::equal(two.begin(), two.end(), raw.begin() + static_cast<std::ptrdiff_t>(entry))) {
        entry += fat::kEntrySize;
    }
    ASSERT_LT(entry, root + 512);
    // Written into the raw image, before it is cut into sectors, so the disk differs from what
    // mtools made in this one field.
    d88test::putLe16(raw, entry + fat::kStartCluster, 3000);

    Mounted m(d88test::LogicalDisk::fromRaw({80, 2, 9, 512}, raw).toDisk("MTOOLS"));
    const d88fs::Listing listing = d88fs::listFiles(m.reader());
    ASSERT_STREQ(d88fs::formatCode(listing.format), "fat12");
    const std::vector<std::string> paths = d88fs::outputPaths(listing);
    // The damaged file must still be listed, so all three names are there and each can be looked
    // up below.
    ASSERT_EQ(paths.size(), files.size());
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const auto found = std::find(paths.begin(), paths.end(), name);
        ASSERT_NE(found, paths.end());
        const auto index = static_cast<std::size_t>(found - paths.begin());
        const d88fs::FileData data = d88fs::readFile(m.reader(), listing, index);
        // TWO.DAT lies between the other two in the directory. That THREE.BIN still reads whole
        // shows that the listing goes on past the damaged entry.
        if (name == "TWO.DAT") {
            EXPECT_EQ(listing.entries[index].chainEnd, ChainEnd::OutOfRange);
            EXPECT_EQ(data.status, FileStatus::Short);
            EXPECT_EQ(data.stop, FileStop::Chain);
        } else {
            EXPECT_EQ(data.status, FileStatus::Whole);
            EXPECT_TRUE(d88test::sameBytes(data.bytes, content));
        }
    }
}

#endif

}  // namespace
