// The file-system layer over the reader, against disks the builder made:
// every expectation comes from the builder's record of what it put where.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ByteCompare.h"
#include "DiskImageReader.h"
#include "FileSystem.h"
#include "FsImageBuilder.h"
#include "MemorySource.h"
#include "OutputName.h"

namespace d88 {
// Addresses compare and print field by field in the expectations.
inline bool operator==(const SectorAddress& a, const SectorAddress& b) {
    return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}
inline std::ostream& operator<<(std::ostream& out, const SectorAddress& a) {
    return out << "track " << a.track << " C " << a.c << " H " << a.h << " R " << a.r << " N " << a.n;
}
}  // namespace d88

using d88fs::ChainEnd;
using d88fs::FileStatus;
using d88fs::FileStop;
using d88fs::FileType;
using d88fs::Kind;
using d88test::Bytes;
using d88test::field;

namespace {

// A disk built and opened through a memory source, its first disk selected.
class Mounted {
public:
    explicit Mounted(const d88test::DiskSpec& disk)
        : image_(d88test::buildImage({disk})), source_(image_.data(), image_.size()) {
        reader_.open(source_);
        reader_.selectDisk(0);
    }
    d88::DiskImageReader& reader() { return reader_; }

private:
    Bytes image_;
    d88::MemorySource source_;
    d88::DiskImageReader reader_;
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : out) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return out;
}

// The addresses of logical sectors of a builder's disk.
std::vector<d88::SectorAddress> addresses(const d88test::LogicalDisk& disk, const std::vector<int>& logicals) {
    std::vector<d88::SectorAddress> out;
    const auto& g = disk.geometry();
    int n = 0;
    while ((128 << n) < g.sectorSize) ++n;
    for (int l : logicals) {
        const int track = disk.trackOf(l);
        out.push_back({track, track / g.heads, track % g.heads, disk.recordOf(l), n});
    }
    return out;
}

std::vector<d88::SectorAddress> listed(const std::vector<d88fs::SectorRef>& refs) {
    std::vector<d88::SectorAddress> out;
    for (const auto& r : refs) out.push_back(r.address);
    return out;
}

// The logical sectors of a chain of clusters, the last one as far as used.
std::vector<int> chainLogicals(const std::vector<int>& clusters, int perCluster, int lastUsed,
                               const std::function<int(int)>& first) {
    std::vector<int> out;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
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
    Kind kind;
    int cylinders, sectorsPerTrack, clusterSize;
};

class N88Forms : public ::testing::TestWithParam<N88Case> {};

// Files of several sizes (one sector, a partly used cluster, exactly one
// cluster, a chain over scattered clusters), all three types, read back as
// the whole sectors their chains use, with the end-of-text mark kept.
TEST_P(N88Forms, ListsAndReadsEveryFile) {
    const N88Case& c = GetParam();
    d88test::N88Disk disk(c.form);
    const int per = disk.sectorsPerCluster();
    Bytes asciiText = text("10 PRINT \"HELLO\"\r\n");
    asciiText.push_back(0x1A);
    disk.add(text("HELLO"), text("BAS"), 0x00, asciiText);
    disk.add(text("PROG"), text(""), 0x80, pattern(256 * 3 + 17, 1));
    disk.add(text("CODE"), text("BIN"), 0x01 | 0x10, pattern(256 * static_cast<std::size_t>(per), 2));
    const std::vector<int> scattered = {disk.clusterCount() - 1, 5, disk.clusterCount() - 3};
    disk.add(text("FRAG"), text("DAT"), 0x00, pattern(256 * static_cast<std::size_t>(2 * per + 1), 3), scattered, 0xEE);

    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        d88test::DiskSpec spec = disk.build();
        if (scrambled) d88test::scrambleSectors(spec);
        Mounted m(spec);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_EQ(listing.kind, c.kind);
        EXPECT_EQ(listing.status, d88fs::ListStatus::Whole);
        EXPECT_EQ(listing.geometry.cylinders, c.cylinders);
        EXPECT_EQ(listing.geometry.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(listing.clusterSize, c.clusterSize);
        EXPECT_EQ(listing.clusterCount, disk.clusterCount());
        ASSERT_EQ(listing.entries.size(), disk.files().size());

        int usedClusters = static_cast<int>(disk.systemClusters().size()) + (c.form == d88test::N88Form::TwoHD ? 1 : 0);
        for (std::size_t i = 0; i < disk.files().size(); ++i) {
            const d88test::PlacedFile& placed = disk.files()[i];
            const d88fs::Entry& e = listing.entries[i];
            SCOPED_TRACE(std::string(placed.name.begin(), placed.name.end()));
            EXPECT_EQ(e.name, placed.name);
            EXPECT_EQ(e.extension, placed.extension);
            EXPECT_EQ(e.size, -1);
            EXPECT_EQ(e.clusters, placed.clusters);
            EXPECT_EQ(e.chainEnd, ChainEnd::EndCode);
            const int lastUsed = static_cast<int>(placed.expected.size() / 256) - (static_cast<int>(placed.clusters.size()) - 1) * per;
            EXPECT_EQ(e.lastClusterSectors, lastUsed);
            const auto logicals = chainLogicals(placed.clusters, per, lastUsed, [&](int k) { return disk.clusterSector(k); });
            EXPECT_EQ(listed(e.sectors), addresses(disk.disk, logicals));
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
        EXPECT_EQ(static_cast<int>(listing.freeSectors.size()), listing.clustersFree * per);
        EXPECT_TRUE(listing.unownedSectors.size() == (c.form == d88test::N88Form::TwoHD ? static_cast<std::size_t>(per) : 0u));

        // The system track's areas: directory, ID and FAT where the builder put them.
        ASSERT_GE(listing.areas.size(), 3u);
        EXPECT_EQ(listing.areas[0].kind, d88fs::AreaKind::Directory);
        EXPECT_EQ(listing.areas[0].sectors.front().address, addresses(disk.disk, {disk.systemSector(1)}).front());
        EXPECT_EQ(listing.areas[1].kind, d88fs::AreaKind::Id);
        EXPECT_EQ(listing.areas[2].kind, d88fs::AreaKind::Fat);
        EXPECT_EQ(listing.areas[2].sectors.size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, N88Forms,
                         ::testing::Values(N88Case{"2D", d88test::N88Form::TwoD, Kind::N88Basic, 40, 16, 2048},
                                           N88Case{"2DD", d88test::N88Form::TwoDD, Kind::N88Basic, 80, 16, 4096},
                                           N88Case{"2HD", d88test::N88Form::TwoHD, Kind::N88Basic, 77, 26, 6656}),
                         [](const auto& p) { return std::string("N88_") + p.param.label; });

// ---------------------------------------------------------------------------
// Hu-BASIC

TEST(HuBasic, ListsAndReadsEveryFile) {
    d88test::HuDisk disk;
    disk.add(text("GAME"), text("BIN"), 0x01, pattern(5000, 4), 0x3000, 0x3010);
    disk.add(text("LOADER"), text("BAS"), 0x02 | 0x40, pattern(300, 5));
    Bytes listing1 = text("10 CLS\r\n20 END\r\n");
    listing1.push_back(0x1A);
    listing1.insert(listing1.end(), 40, 'x');  // after the mark: not the file's
    // An ASCII file over two clusters, its mark in the second.
    Bytes longText(4096 + 100, 'A');
    longText.push_back(0x1A);
    disk.add(text("README"), text("TXT"), 0x04, listing1);
    disk.add(text("LONG"), text("ASC"), 0x04 | 0x10, longText);
    // An ASCII file without its mark: the whole used sectors.
    disk.add(text("NOMARK"), text(""), 0x04, Bytes(600, 'B'));

    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        d88test::DiskSpec spec = disk.build();
        if (scrambled) d88test::scrambleSectors(spec);
        Mounted m(spec);
        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_EQ(listing.kind, Kind::HuBasic);
        EXPECT_EQ(listing.clusterSize, 4096);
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
        EXPECT_EQ(listing.entries[2].size, -1);
        EXPECT_TRUE(listing.entries[3].hidden);
        EXPECT_EQ(listing.clustersUsed, 2 + 2 + 1 + 1 + 2 + 1);
    }
}

// ---------------------------------------------------------------------------
// FAT12

struct FatCase {
    const char* label;
    d88test::FatForm form;
    int sectorSize, sectorsPerTrack, cylinders;
};

class FatForms : public ::testing::TestWithParam<FatCase> {};

// Files of several sizes in the root and in nested subdirectories, each read
// back to its directory-entry size, with paths, attributes and dates.
TEST_P(FatForms, ListsAndReadsEveryFile) {
    const FatCase& c = GetParam();
    d88test::FatDisk disk(c.form);
    const int clusterBytes = disk.sectorsPerCluster() * c.sectorSize;
    disk.addFile(-1, text("ONE"), text("TXT"), text("x"));
    disk.addFile(-1, text("EMPTY"), text(""), {});
    disk.addFile(-1, text("EXACT"), text("BIN"), pattern(static_cast<std::size_t>(clusterBytes), 6), 0x21);
    const int sub = disk.addDirectory(-1, text("SUB"));
    disk.addFile(sub, text("MANY"), text("DAT"), pattern(static_cast<std::size_t>(clusterBytes) * 3 + 100, 7));
    const int deep = disk.addDirectory(sub, text("DEEP"), text("DIR"));
    disk.addFile(deep, text("LEAF"), text(""), pattern(10, 8), 0x20, 0x3A9C, 0x7BE0);

    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "sectors stored out of order" : "sectors in order");
        d88test::DiskSpec spec = disk.build();
        if (scrambled) d88test::scrambleSectors(spec);
        Mounted m(spec);
        const d88fs::Detection found = d88fs::detect(m.reader());
        ASSERT_EQ(found.kind, Kind::Fat12);
        EXPECT_EQ(found.geometry.sectorSize, c.sectorSize);
        EXPECT_EQ(found.geometry.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(found.geometry.cylinders, c.cylinders);
        EXPECT_EQ(found.geometry.heads, 2);

        const d88fs::Listing listing = d88fs::listFiles(m.reader());
        ASSERT_EQ(listing.kind, Kind::Fat12);
        EXPECT_EQ(listing.clusterCount, disk.clusterCount());
        ASSERT_EQ(listing.entries.size(), disk.files().size());
        const std::vector<std::string> paths = d88fs::outputPaths(listing);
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
            usedClusters += static_cast<int>(placed.clusters.size());
            const auto logicals = chainLogicals(placed.clusters, disk.sectorsPerCluster(), disk.sectorsPerCluster(),
                                                [&](int k) { return disk.clusterSector(k); });
            EXPECT_EQ(listed(e.sectors), addresses(disk.disk, logicals));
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
        EXPECT_EQ(static_cast<int>(listing.areas[0].sectors.size() + listing.areas[1].sectors.size() +
                                   listing.areas[2].sectors.size()),
                  disk.clusterSector(2));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FatForms,
                         ::testing::Values(FatCase{"Pc98TwoHD", d88test::FatForm::Pc98TwoHD, 1024, 8, 77},
                                           FatCase{"TwoDD9", d88test::FatForm::TwoDD9, 512, 9, 80},
                                           FatCase{"TwoHD18", d88test::FatForm::TwoHD18, 512, 18, 80}),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
