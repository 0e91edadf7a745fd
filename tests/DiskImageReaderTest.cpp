#include <gtest/gtest.h>

#include <climits>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "FailingSource.h"
#include "MemorySource.h"
#include "DiskImageReader.h"
#include "ImageBuilder.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using d88::DiskImageReader;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::SectorSpec;
using d88test::sameBytes;
using d88test::standardDisk;

class ReaderTest : public ::testing::Test {
protected:
    bool openImage(const Bytes& image) {
        const std::string path = dir.file("image.d88");
        d88test::writeFile(path, image);
        return reader.open(path.c_str());
    }
    bool openDisks(const std::vector<DiskSpec>& disks) { return openImage(d88test::buildImage(disks)); }

    Bytes readSector(int track, int c, int h, int r, int n, int limit = 256) {
        Bytes dest(static_cast<std::size_t>(limit > 0 ? limit : 0));
        const int got = reader.readSector(track, c, h, r, n, dest.data(), limit);
        EXPECT_GE(got, 0);
        EXPECT_LE(got, limit);
        dest.resize(static_cast<std::size_t>(got));
        return dest;
    }
    // A standard sector: C and H from the track index, 256 bytes.
    Bytes readStandard(int track, int r) { return readSector(track, track / 2, track % 2, r, 1); }

    Bytes readRun(int track, int c, int h, int r, int n, int length) {
        Bytes dest(static_cast<std::size_t>(length));
        const int got = reader.readRun(track, c, h, r, n, dest.data(), length);
        EXPECT_GE(got, 0);
        EXPECT_LE(got, length);
        dest.resize(static_cast<std::size_t>(got));
        return dest;
    }

    Bytes listIds(int track, int length = 4 * 64) {
        Bytes dest(static_cast<std::size_t>(length));
        const int got = reader.listSectorIds(track, dest.data(), length);
        EXPECT_GE(got, 0);
        EXPECT_LE(got, length);
        dest.resize(static_cast<std::size_t>(got));
        return dest;
    }

    // Nothing of an earlier disk shows through.
    void expectNoDiskSelected() {
        EXPECT_STREQ(reader.diskName(), "");
        EXPECT_EQ(reader.mediaType(), -1);
        EXPECT_EQ(reader.diskStart(), -1);
        EXPECT_EQ(reader.diskSizeField(), 0u);
        for (int t = 0; t < 164; ++t) EXPECT_EQ(reader.trackEntry(t), 0u) << "track " << t;
    }

    d88test::TempDir dir;
    DiskImageReader reader;
};

// A disk holding nothing but its header, named so that selectDisk shows which
// one it loaded.
DiskSpec emptyDisk(const std::string& name) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    return disk;
}

TEST_F(ReaderTest, ScanFindsTheDisksLaidEndToEnd) {
    struct Case {
        const char* what;
        Bytes image;
        int count;
    };
    Bytes twoDisksAndStray = d88test::buildImage({emptyDisk("A"), standardDisk("B")});
    twoDisksAndStray.insert(twoDisksAndStray.end(), {1, 2, 3, 4, 5});
    std::vector<DiskSpec> seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(emptyDisk("D" + std::to_string(i)));
    const std::vector<Case> cases = {
        {"empty file", {}, 0},
        {"one byte short of a header", Bytes(687, 0), 0},
        {"one standard disk", d88test::buildImage({standardDisk()}), 1},
        {"two disks and stray bytes", twoDisksAndStray, 2},
        {"more than 64 disks", d88test::buildImage(seventy), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openImage(c.image));
        EXPECT_EQ(reader.diskCount(), c.count);
        EXPECT_FALSE(reader.selectDisk(c.count));
        if (c.count == 0) {
            EXPECT_EQ(readStandard(0, 1).size(), 0u);
        } else {
            ASSERT_TRUE(reader.selectDisk(c.count - 1));
        }
    }
    // The 64th disk of seventy is the one at index 63.
    ASSERT_TRUE(openDisks(seventy));
    ASSERT_TRUE(reader.selectDisk(63));
    EXPECT_STREQ(reader.diskName(), "D63");
}

TEST_F(ReaderTest, ZeroSizeDiskIsFoundAgainAtTheSameOffset) {
    DiskSpec disk = emptyDisk("LOOP");
    disk.sizeOverride = 0;
    ASSERT_TRUE(openDisks({disk, emptyDisk("NEVER")}));
    EXPECT_EQ(reader.diskCount(), 64);
    for (int i : {0, 1, 63}) {
        ASSERT_TRUE(reader.selectDisk(i));
        EXPECT_STREQ(reader.diskName(), "LOOP");
    }
}

TEST_F(ReaderTest, SizeFieldsPastIntMaxEndTheScanAfterTheirDisk) {
    struct Case {
        const char* what;
        std::uint32_t secondSize;
    };
    // In 32-bit arithmetic these sizes would lead the scan back to offset 0 or
    // before it; each must end the scan with the second disk counted.
    const Case cases[] = {
        {"size of 2^31", 0x80000000u},
        {"size wrapping to offset 0", 0xFFFFFFFFu - 0x2B0u + 1u},
        {"end just past INT_MAX", static_cast<std::uint32_t>(INT_MAX) - 0x2B0u + 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec second = emptyDisk("SECOND");
        second.sizeOverride = c.secondSize;
        ASSERT_TRUE(openDisks({emptyDisk("FIRST"), second, emptyDisk("THIRD")}));
        EXPECT_EQ(reader.diskCount(), 2);
        ASSERT_TRUE(reader.selectDisk(1));
        EXPECT_STREQ(reader.diskName(), "SECOND");
    }
}

TEST_F(ReaderTest, SelectDiskLoadsNameAndMediaTypeAndResetsOnFailure) {
    DiskSpec first = standardDisk();
    first.name = Bytes(17, 'N');  // 17 non-zero bytes: the name is the first 16
    first.mediaType = 0x20;
    DiskSpec second = standardDisk("AB");
    second.name.insert(second.name.end(), {0, 'X', 'Y'});  // a zero ends the name early
    second.mediaType = 0xFF;

    EXPECT_FALSE(reader.selectDisk(0));  // no image open
    EXPECT_EQ(reader.mediaType(), -1);
    ASSERT_TRUE(openDisks({first, second}));
    ASSERT_EQ(reader.diskCount(), 2);
    EXPECT_EQ(readStandard(0, 1).size(), 0u) << "no disk selected yet";

    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(std::string(reader.diskName()), std::string(16, 'N'));
    EXPECT_EQ(reader.mediaType(), 0x20);
    ASSERT_TRUE(reader.selectDisk(1));
    EXPECT_STREQ(reader.diskName(), "AB");
    EXPECT_EQ(reader.mediaType(), 0xFF);
    EXPECT_TRUE(sameBytes(readStandard(3, 7), d88test::sectorPattern(3, 7)));

    for (int bad : {2, -1}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(reader.selectDisk(1));
        EXPECT_FALSE(reader.selectDisk(bad));
        expectNoDiskSelected();
        EXPECT_EQ(readStandard(3, 7).size(), 0u);
        EXPECT_EQ(listIds(3).size(), 0u);
    }
}

TEST_F(ReaderTest, FindsSectorsByIdWhateverTheirOrder) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    // A second sector 5 on track 2, later in the file: the first one wins.
    SectorSpec repeat = disk.tracks[2].sectors.front();
    repeat.r = 5;
    repeat.data = Bytes(256, 0xEE);
    disk.tracks[2].sectors.push_back(repeat);
    for (auto& s : disk.tracks[2].sectors) s.countField = 17;
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));

    for (int track : {0, 1, 2, 79}) {
        for (int r = 1; r <= 16; ++r) {
            SCOPED_TRACE("track " + std::to_string(track) + " sector " + std::to_string(r));
            ASSERT_TRUE(sameBytes(readStandard(track, r), d88test::sectorPattern(track, r)));
        }
    }
    // The limit cuts the copy; an ID that is nowhere, or with another N, is not found.
    const Bytes nine = d88test::sectorPattern(2, 9);
    EXPECT_TRUE(sameBytes(readSector(2, 1, 0, 9, 1, 10), Bytes(nine.begin(), nine.begin() + 10)));
    EXPECT_EQ(readSector(2, 1, 0, 9, 1, 0).size(), 0u);
    EXPECT_EQ(readSector(2, 1, 0, 17, 1).size(), 0u);
    EXPECT_EQ(readSector(2, 1, 0, 9, 2, 512).size(), 0u);
    EXPECT_EQ(readSector(2, 0, 0, 9, 1).size(), 0u);  // wrong C
    EXPECT_EQ(readSector(2, 1, 1, 9, 1).size(), 0u);  // wrong H
    for (int track : {-1, 164, 80}) EXPECT_EQ(readStandard(track, 1).size(), 0u) << track;
}

TEST_F(ReaderTest, SectorHeadersEndTheWalk) {
    DiskSpec disk = standardDisk();
    // Track 0 claims 4 sectors: sector 5 and later lie beyond its walk.
    for (auto& s : disk.tracks[0].sectors) s.countField = 4;
    // Track 1's third header has a sector count of 0: it and all after it are out.
    disk.tracks[1].sectors[2].countField = 0;
    // Track 2 holds a short sector 3 of 100 bytes.
    disk.tracks[2].sectors[2].data.resize(100);
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));

    EXPECT_EQ(readStandard(0, 4).size(), 256u);
    EXPECT_EQ(readStandard(0, 5).size(), 0u);
    EXPECT_EQ(readStandard(1, 2).size(), 256u);
    EXPECT_EQ(readStandard(1, 3).size(), 0u);
    EXPECT_EQ(readStandard(1, 4).size(), 0u);
    EXPECT_TRUE(sameBytes(readStandard(2, 3), disk.tracks[2].sectors[2].data));
    EXPECT_EQ(listIds(0).size(), 16u);
    EXPECT_EQ(listIds(1).size(), 8u);
}

TEST_F(ReaderTest, TrackEntriesAreBoundedByTheDiskSize) {
    DiskSpec disk = standardDisk();
    disk.trackEntryOverride[5] = 0;            // absent, though its sectors are there
    disk.trackEntryOverride[6] = 0x80000000u;  // past INT_MAX: absent
    disk.trackEntryOverride[7] = 0xFFFFFFFFu;
    const Bytes standard = d88test::buildDisk(standardDisk());
    const std::uint32_t track79 = d88::le32(standard.data() + 0x20 + 4 * 79);

    for (std::uint32_t size : {track79, track79 - 1}) {
        SCOPED_TRACE(size);
        disk.sizeOverride = size;  // an entry equal to the size still passes
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader.selectDisk(0));
        // The bytes past the size then read as a further disk, where the
        // walk of disk 0 ends.
        EXPECT_EQ(reader.hasTrack(79), size == track79);
        EXPECT_EQ(reader.findSector({79, 39, 1, 1, 1}).status,
                  size == track79 ? d88::Lookup::NotFound : d88::Lookup::TrackAbsent);
        EXPECT_EQ(readStandard(78, 1).size(), 256u);
        for (int absent : {5, 6, 7}) {
            EXPECT_EQ(readStandard(absent, 1).size(), 0u) << absent;
            EXPECT_EQ(listIds(absent).size(), 0u) << absent;
        }
    }
}

TEST_F(ReaderTest, DiskSizeFieldPastIntMaxReadsNothing) {
    for (std::uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        DiskSpec disk = standardDisk();
        disk.sizeOverride = size;
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader.selectDisk(0));
        EXPECT_EQ(readStandard(0, 1).size(), 0u);
        EXPECT_EQ(listIds(0).size(), 0u);
    }
}

TEST_F(ReaderTest, OffsetsNearIntMaxDoNotOverflow) {
    // A sparse file: the second disk starts where the first one's size says,
    // just below INT_MAX; one track lies right after its header, another far
    // past the end of the file, which the sum of start and entry must reach
    // without wrapping.
    constexpr std::uint32_t kSecondStart = 0x7FFFF000u;
    DiskSpec first = emptyDisk("FIRST");
    first.sizeOverride = kSecondStart;
    DiskSpec second;
    second.name = {'S'};
    second.tracks[0].sectors.push_back({0, 0, 1, 1, {}, {}, d88test::sectorPattern(0, 1)});
    second.trackEntryOverride[1] = 0x7FFFFFF0u;
    second.sizeOverride = 0x7FFFFFFFu;

    const std::string path = dir.file("sparse.d88");
    d88test::writeFile(path, d88test::buildDisk(first));
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(kSecondStart);
        const Bytes bytes = d88test::buildDisk(second);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.flush());
    }
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_EQ(reader.diskCount(), 2);
    ASSERT_TRUE(reader.selectDisk(1));
    EXPECT_TRUE(sameBytes(readStandard(0, 1), d88test::sectorPattern(0, 1)));
    EXPECT_EQ(readSector(1, 0, 1, 1, 1).size(), 0u);
    EXPECT_EQ(listIds(1).size(), 0u);
}

TEST_F(ReaderTest, EndOfFileInsideATrackCutsTheWalkShort) {
    const Bytes whole = d88test::buildImage({standardDisk()});
    const std::uint32_t track79 = d88::le32(whole.data() + 0x20 + 4 * 79);
    struct Case {
        const char* what;
        std::size_t cut;     // bytes of track 79 kept
        int readable;        // sectors of track 79 still read whole
        std::size_t partial; // bytes of the next sector that are there
        std::size_t listed;  // ID bytes listed
    };
    const Case cases[] = {
        {"inside the third sector's data", 2 * 272 + 16 + 100, 2, 100, 12},
        {"inside the third sector's header", 2 * 272 + 8, 2, 0, 8},
        {"after the second sector", 2 * 272, 2, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openImage(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(track79 + c.cut))));
        ASSERT_TRUE(reader.selectDisk(0));
        for (int r = 1; r <= 16; ++r) {
            const std::size_t expected = r <= c.readable ? 256u : r == c.readable + 1 ? c.partial : 0u;
            EXPECT_EQ(readStandard(79, r).size(), expected) << "sector " << r;
        }
        const d88::SectorLookup third = reader.findSector({79, 39, 1, 3, 1});
        EXPECT_EQ(third.status, c.partial > 0 ? d88::Lookup::CutShort : d88::Lookup::NotFound);
        EXPECT_EQ(listIds(79).size(), c.listed);
        EXPECT_EQ(readRun(79, 39, 1, 1, 1, 16 * 256).size(), static_cast<std::size_t>(c.readable) * 256);
    }
}

TEST_F(ReaderTest, WalkWithoutAnEndingHeaderStopsAtTheEndOfTheFile) {
    DiskSpec disk = standardDisk();
    // No header counts itself last: the walk runs on through the later tracks.
    for (auto& [index, track] : disk.tracks) {
        for (auto& s : track.sectors) s.countField = 0xFFFF;
    }
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(readStandard(0, 99).size(), 0u);
    EXPECT_EQ(listIds(78, 4 * 100).size(), 4u * 32);
}

TEST_F(ReaderTest, RunsCrossSectorHeadAndCylinderBoundaries) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));
    struct Case {
        const char* what;
        int track, c, h, r, length;
    };
    const Case cases[] = {
        {"head 0 to head 1, same cylinder", 4, 2, 0, 16, 3 * 256},
        {"head 1 to head 0, next cylinder", 5, 2, 1, 16, 3 * 256},
        {"95 sectors over six tracks", 0, 0, 0, 2, 0x5F00},
        {"a last chunk of 44 bytes", 7, 3, 1, 15, 300},
        {"nothing asked", 7, 3, 1, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(sameBytes(readRun(c.track, c.c, c.h, c.r, 1, c.length),
                              disk.expectedRun(c.track, c.r, c.length)));
    }
    // Past the last track the run ends with what it read.
    EXPECT_EQ(readRun(79, 39, 1, 15, 1, 4 * 256).size(), 2u * 256);
    // A first sector that is not there yields nothing.
    EXPECT_EQ(readRun(3, 2, 1, 1, 1, 256).size(), 0u);
}

TEST_F(ReaderTest, RunsFollowTheSectorRange) {
    ASSERT_TRUE(openDisks({standardDisk()}));
    ASSERT_TRUE(reader.selectDisk(0));
    reader.setSectorRange(3, 8);
    Bytes expected = d88test::sectorPattern(0, 8);
    const Bytes next = d88test::sectorPattern(1, 3);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_TRUE(sameBytes(readRun(0, 0, 0, 8, 1, 512), expected));
}

TEST_F(ReaderTest, ShortSectorsEndARun) {
    DiskSpec disk = standardDisk();
    disk.tracks[10].sectors[3].data.resize(100);  // sector 4: 100 bytes of 256
    disk.tracks[11].sectors[1].data.resize(40);   // sector 2: less than a 44-byte last chunk
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(readRun(10, 5, 0, 1, 1, 8 * 256).size(), 3u * 256);
    EXPECT_EQ(readRun(11, 5, 1, 1, 1, 300).size(), 256u);
    EXPECT_EQ(readRun(11, 5, 1, 1, 1, 256 + 40).size(), 256u + 40);
    EXPECT_EQ(readRun(10, 5, 0, 4, 1, 256).size(), 0u);
}

TEST_F(ReaderTest, SizeCodeDecidesTheChunkAndMustMatch) {
    DiskSpec disk = standardDisk();
    // Track 20 holds two 1024-byte sectors of size code 3, then one of code 2.
    disk.tracks[20].sectors.clear();
    for (int r = 1; r <= 3; ++r) {
        SectorSpec s;
        s.c = 10;
        s.r = static_cast<unsigned char>(r);
        s.n = r < 3 ? 3 : 2;
        s.data = d88test::sectorPattern(20, r, 1024);
        disk.tracks[20].sectors.push_back(s);
    }
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));
    Bytes expected = disk.tracks[20].sectors[0].data;
    expected.insert(expected.end(), disk.tracks[20].sectors[1].data.begin(),
                    disk.tracks[20].sectors[1].data.end());
    EXPECT_TRUE(sameBytes(readRun(20, 10, 0, 1, 3, 3 * 1024), expected));
    EXPECT_EQ(readRun(20, 10, 0, 1, 1, 256).size(), 0u) << "another N is not read";
    for (int n : {-1, 24, 255, INT_MAX}) EXPECT_EQ(readRun(20, 10, 0, 1, n, 1024).size(), 0u) << n;
}

TEST_F(ReaderTest, ListsSectorIdsInFileOrder) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    disk.tracks[3].sectors.front().countField = 0;  // a first header with count 0
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader.selectDisk(0));

    Bytes expected;
    for (const SectorSpec& s : disk.tracks[9].sectors) expected.insert(expected.end(), {s.c, s.h, s.r, s.n});
    EXPECT_TRUE(sameBytes(listIds(9), expected));
    EXPECT_TRUE(sameBytes(listIds(9, 7), Bytes(expected.begin(), expected.begin() + 4)));
    EXPECT_EQ(listIds(9, 3).size(), 0u);
    EXPECT_EQ(listIds(3).size(), 0u);
    EXPECT_EQ(listIds(80).size(), 0u);
    EXPECT_EQ(reader.listSectorIds(9, nullptr, -5), 0);
}

TEST_F(ReaderTest, OpenForgetsTheEarlierImage) {
    ASSERT_TRUE(openDisks({standardDisk("OLD"), standardDisk("OLD2")}));
    ASSERT_TRUE(reader.selectDisk(0));
    ASSERT_EQ(readStandard(0, 1).size(), 256u);

    // A second image of one header only: nothing of the first may show through.
    const std::string other = dir.file("other.d88");
    d88test::writeFile(other, d88test::buildImage({emptyDisk("NEW")}));
    ASSERT_TRUE(reader.open(other.c_str()));
    EXPECT_EQ(reader.diskCount(), 1);
    EXPECT_EQ(reader.mediaType(), -1);
    EXPECT_STREQ(reader.diskName(), "");
    EXPECT_EQ(readStandard(0, 1).size(), 0u);
    EXPECT_EQ(listIds(0).size(), 0u);

    // A path that cannot be opened leaves the reader closed.
    ASSERT_TRUE(openDisks({standardDisk()}));
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_FALSE(reader.open(dir.file("missing.d88").c_str()));
    EXPECT_EQ(reader.diskCount(), 0);
    EXPECT_FALSE(reader.selectDisk(0));
    EXPECT_EQ(readStandard(0, 1).size(), 0u);

    // No path closes.
    ASSERT_TRUE(openDisks({standardDisk()}));
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_TRUE(reader.open(nullptr));
    EXPECT_EQ(reader.diskCount(), 0);
    expectNoDiskSelected();
    EXPECT_FALSE(reader.selectDisk(0));
    EXPECT_EQ(readStandard(0, 1).size(), 0u);
}

TEST_F(ReaderTest, NoDiskIsSelectedBeforeSelectDisk) {
    expectNoDiskSelected();
    ASSERT_TRUE(openDisks({standardDisk()}));
    expectNoDiskSelected();
}

TEST_F(ReaderTest, WalkNeverCrossesIntoTheNextDisk) {
    // Disk 0's last track has no header that ends its walk and lacks sector
    // 16. Disk 1's header reads as a sector header whose data size steps
    // exactly onto disk 1's own sector 16 of the same ID.
    DiskSpec first = standardDisk("FIRST");
    auto& last = first.tracks[79].sectors;
    last.pop_back();
    for (SectorSpec& s : last) s.countField = 0xFFFF;
    DiskSpec second;
    second.name = Bytes(14, 'X');
    second.name.insert(second.name.end(), {0xA0, 0x02});  // 672 bytes: the rest of the header
    second.tracks[79].sectors.push_back({39, 1, 16, 1, {}, {}, Bytes(256, 0xEE)});
    ASSERT_TRUE(openDisks({first, second}));

    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(reader.findSector({79, 39, 1, 16, 1}).status, d88::Lookup::NotFound);
    EXPECT_EQ(readStandard(79, 16).size(), 0u);
    EXPECT_EQ(listIds(79).size(), 15u * 4);
    ASSERT_TRUE(reader.selectDisk(1));
    EXPECT_TRUE(sameBytes(readStandard(79, 16), Bytes(256, 0xEE)));

    // The last disk's walk may run to the end of the file: a size field that
    // is too small loses nothing.
    DiskSpec small;
    small.tracks[0].sectors = {{0, 0, 1, 1, {}, {}, Bytes(256, 1)}, {0, 0, 2, 1, {}, {}, Bytes(256, 2)}};
    small.sizeOverride = 0x2B0 + 272;  // counts the first sector only
    ASSERT_TRUE(openDisks({small}));
    ASSERT_EQ(reader.diskCount(), 1);
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(reader.diskLimit(), 0x2B0 + 2 * 272);
    EXPECT_TRUE(sameBytes(readStandard(0, 2), Bytes(256, 2)));
}

TEST_F(ReaderTest, WalkEndsOnceEveryCountSeenIsPassed) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> counts;  // of the 16 headers, in order
        int lastFound;                      // sectors 1..lastFound are found
    };
    std::vector<std::uint16_t> twoThenOnes(16, 1);
    twoThenOnes[0] = 2;
    std::vector<std::uint16_t> damagedInTheMiddle(16, 16);
    damagedInTheMiddle[7] = 3;
    const Case cases[] = {
        {"count 2, then counts 1: never counts itself last", twoThenOnes, 2},
        {"one damaged count in the middle", damagedInTheMiddle, 16},
        {"counts that agree", std::vector<std::uint16_t>(16, 16), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec disk = standardDisk();
        for (std::size_t i = 0; i < 16; ++i) disk.tracks[0].sectors[i].countField = c.counts[i];
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader.selectDisk(0));
        for (int r = 1; r <= 16; ++r) {
            EXPECT_EQ(readStandard(0, r).size(), r <= c.lastFound ? 256u : 0u) << "sector " << r;
        }
        d88::SectorEntry listed[64];
        const d88::TrackListing listing = reader.listSectors(0, listed, 64);
        EXPECT_EQ(listing.count, c.lastFound);
        EXPECT_EQ(listing.headers, c.lastFound);
    }
}

TEST_F(ReaderTest, LookupsSayWhatTheyFound) {
    DiskSpec disk = standardDisk();
    disk.tracks[1].sectors[3].data.clear();        // sector 4: no data bytes
    disk.tracks[1].sectors[4].data.resize(100);    // sector 5: 100 bytes
    disk.tracks[1].sectors[5].deleted = 0x10;
    disk.tracks[1].sectors[5].status = 0xA0;
    disk.tracks[1].sectors[5].density = 0x40;
    const Bytes whole = d88test::buildImage({disk});
    const std::int64_t track2 = d88::le32(whole.data() + 0x20 + 4 * 2);
    // The file ends 10 bytes into track 2's first sector data.
    ASSERT_TRUE(openImage(Bytes(whole.begin(), whole.begin() + track2 + 16 + 10)));
    ASSERT_TRUE(reader.selectDisk(0));

    struct Case {
        const char* what;
        d88::SectorAddress at;
        d88::Lookup status;
        int dataSize, available;
    };
    const Case cases[] = {
        {"a whole sector", {1, 0, 1, 1, 1}, d88::Lookup::Found, 256, 256},
        {"no data bytes", {1, 0, 1, 4, 1}, d88::Lookup::Found, 0, 0},
        {"fewer bytes than its size code", {1, 0, 1, 5, 1}, d88::Lookup::Found, 100, 100},
        {"cut short by the end of the file", {2, 1, 0, 1, 1}, d88::Lookup::CutShort, 256, 10},
        {"no such sector", {1, 0, 1, 17, 1}, d88::Lookup::NotFound, 0, 0},
        {"an absent track", {90, 45, 0, 1, 1}, d88::Lookup::TrackAbsent, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88::SectorLookup found = reader.findSector(c.at);
        EXPECT_EQ(found.status, c.status);
        if (c.status != d88::Lookup::Found && c.status != d88::Lookup::CutShort) continue;
        EXPECT_EQ(found.sector.dataSize, c.dataSize);
        EXPECT_EQ(found.sector.available, c.available);
        EXPECT_EQ(found.sector.r, c.at.r);
        EXPECT_EQ(readSector(c.at.track, c.at.c, c.at.h, c.at.r, c.at.n).size(), static_cast<std::size_t>(c.available));
    }
    // The data offset points at the sector's bytes; the header's flag bytes come along.
    const d88::SectorLookup six = reader.findSector({1, 0, 1, 6, 1});
    ASSERT_EQ(six.status, d88::Lookup::Found);
    EXPECT_TRUE(sameBytes(Bytes(whole.begin() + six.sector.dataOffset, whole.begin() + six.sector.dataOffset + 256),
                          d88test::sectorPattern(1, 6)));
    EXPECT_EQ(six.sector.deleted, 0x10);
    EXPECT_EQ(six.sector.status, 0xA0);
    EXPECT_EQ(six.sector.density, 0x40);

    // A run ends at the first sector that cannot give its whole chunk, and says why.
    const d88::RunResult run = reader.readRun(d88::SectorAddress{1, 0, 1, 1, 1}, Bytes(4096).data(), 4096);
    EXPECT_EQ(run.done, 3 * 256);
    EXPECT_EQ(run.stop.r, 4);
    EXPECT_EQ(run.lookup.status, d88::Lookup::Found);
    EXPECT_EQ(run.lookup.sector.dataSize, 0);
}

TEST_F(ReaderTest, ReadErrorsAreNotMissingData) {
    const Bytes image = d88test::buildImage({standardDisk()});
    const std::int64_t track3 = d88::le32(image.data() + 0x20 + 4 * 3);
    d88test::FailingSource source(image, track3 + 5 * 272);
    ASSERT_TRUE(reader.open(source));
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(reader.readError(), 0);
    EXPECT_EQ(readStandard(3, 2).size(), 256u);

    const d88::RunResult run = reader.readRun(d88::SectorAddress{3, 1, 1, 1, 1}, Bytes(4096).data(), 4096);
    EXPECT_EQ(run.done, 5 * 256);
    EXPECT_EQ(run.lookup.status, d88::Lookup::ReadError);
    EXPECT_EQ(reader.readError(), EIO);
    // The error stays until the next open: nothing reads as absent or missing.
    EXPECT_EQ(reader.findSector({0, 0, 0, 1, 1}).status, d88::Lookup::ReadError);
    d88::SectorEntry listed[64];
    EXPECT_EQ(reader.listSectors(0, listed, 64).status, d88::Lookup::ReadError);

    // An error while the disks are found fails the open.
    d88test::FailingSource early(image, 100);
    EXPECT_FALSE(reader.open(early));
    EXPECT_EQ(reader.readError(), EIO);
}

TEST_F(ReaderTest, MemoryAndFileSourcesReadTheSame) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    disk.tracks.erase(57);
    disk.tracks[3].sectors[4].data.resize(100);
    const Bytes image = d88test::buildImage({disk, standardDisk("TWO")});
    const std::string path = dir.file("same.d88");
    d88test::writeFile(path, image);
    d88::MemorySource memory(image.data(), image.size());
    DiskImageReader other;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(other.open(memory));
    ASSERT_EQ(reader.diskCount(), other.diskCount());
    for (int d = 0; d < reader.diskCount(); ++d) {
        ASSERT_TRUE(reader.selectDisk(d));
        ASSERT_TRUE(other.selectDisk(d));
        for (int track = 0; track < 80; ++track) {
            SCOPED_TRACE("disk " + std::to_string(d) + " track " + std::to_string(track));
            Bytes a(0x5F00), b(0x5F00);
            const d88::RunResult fromFile = reader.readRun(d88::SectorAddress{track, track / 2, track % 2, 1, 1}, a.data(), 0x5F00);
            const d88::RunResult fromMemory = other.readRun(d88::SectorAddress{track, track / 2, track % 2, 1, 1}, b.data(), 0x5F00);
            ASSERT_EQ(fromFile.done, fromMemory.done);
            EXPECT_EQ(fromFile.lookup.status, fromMemory.lookup.status);
            a.resize(static_cast<std::size_t>(fromFile.done));
            b.resize(static_cast<std::size_t>(fromMemory.done));
            EXPECT_TRUE(sameBytes(a, b));
        }
    }
}

#ifndef _WIN32
TEST_F(ReaderTest, OnlyFilesAndBlockDevicesAreOpened) {
    struct Case {
        const char* what;
        std::string path;
        int error;
    };
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"a directory", dir.path().string(), EISDIR},
        {"a FIFO with no writer", fifo, d88::kNotAFile},
        {"a missing file", dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openDisks({standardDisk()}));
        EXPECT_FALSE(reader.open(c.path.c_str()));
        EXPECT_EQ(reader.openError(), c.error);
        EXPECT_EQ(reader.diskCount(), 0);
    }
}
#endif

}  // namespace
