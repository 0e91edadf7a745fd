/*
 * Builds disk images from editable specs, damages chosen fields or cuts the bytes off, and checks
 * what DiskImageReader then finds, reads and reports. Most tests go through one fixture, which
 * writes the image to a temporary file, opens it with the file source and leaves a reader whose
 * scan for disks is done. A test then selects a disk before it looks up a sector, lists a track or
 * reads a run, because without a selection those give nothing. Expected bytes come from the same
 * spec that built the image or from the sector pattern, not from the reader. Other tests put a
 * memory source or a failing source under a reader of their own, or check the stepping rule and
 * the file source directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ByteCompare.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "FailingSource.h"
#include "FileSource.h"
#include "ImageBuilder.h"
#include "ImageError.h"
#include "MemorySource.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using d88::DiskImageReader;
using d88::kStandardLayout;
using d88::Lookup;
using d88::SectorAddress;
using d88::StopReason;
using d88::TrackLayout;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::SectorSpec;
using d88test::sameBytes;
using d88test::standardDisk;

// The three members are replaced together by each open, so a test may open several images in turn.
// The helpers turn a result into plain bytes and check its counts on the way. The static ones take
// the reader as an argument, which lets tests use them on readers other than the fixture's.
class ReaderTest : public ::testing::Test {
protected:
    // Writes the image to a file and reads it through a file source, as
    // d88cut does.
    bool openImage(const Bytes& image) {
        // Each image of a test goes to this same path, so the old reader and source are dropped
        // before the file is rewritten under them.
        const std::string path = dir.file("image.d88");
        reader.reset();
        source.reset();
        d88test::writeFile(path, image);
        return openPath(path);
    }
    bool openDisks(const std::vector<DiskSpec>& disks) { return openImage(d88test::buildImage(disks)); }
    // True means the file opened and the scan made by the reader's constructor met no read error.
    // It doesn't mean that a disk was found: an empty file opens well and has a disk count of 0.
    bool openPath(const std::string& path) {
        // The reader reads through the source it was given, so it has to go before the assignment
        // below destroys that source.
        reader.reset();
        std::error_code error;
        source = d88::openImageFile(path.c_str(), error);
        // A null source and a set error must come together: a source with an error set fails here,
        // and so does a null source without one.
        EXPECT_EQ(!source, static_cast<bool>(error)) << error.message();
        if (!source) return false;
        reader = std::make_unique<DiskImageReader>(*source);
        return !reader->error();
    }

    // The data of the first sector with the ID, at most limit bytes of it as
    // far as the disk and the file hold it; nothing when there is none.
    Bytes readSector(const SectorAddress& at, std::size_t limit = 256) { return readSectorOf(*reader, at, limit); }
    // The size of the result tells how much was there: a sector cut short by the end of the file
    // gives its remaining bytes. An empty result has several causes (no such track, no such ID, a
    // sector without data, a limit of 0, a read error), so tests that must tell them apart look at
    // the status of findSector instead.
    static Bytes readSectorOf(DiskImageReader& from, const SectorAddress& at, std::size_t limit = 256) {
        const d88::SectorLookup found = from.findSector(at);
        if (found.status != Lookup::Found && found.status != Lookup::CutShort) return {};
        // Sized by the bytes available and not by the size in the header, so readData is not asked
        // for bytes past the end of the file. With 10 bytes available and the usual limit of 256,
        // dest holds 10.
        Bytes dest(std::min(static_cast<std::size_t>(found.sector.available), limit));
        EXPECT_TRUE(from.readData(found.sector, dest));
        return dest;
    }
    // A standard sector: C and H from the track index, 256 bytes.
    Bytes readStandard(int track, int r) { return readSector({track, track / 2, track % 2, r, 1}); }

    // The bytes of the whole chunks a run read.
    Bytes readRun(const SectorAddress& start, int length, const TrackLayout& layout = kStandardLayout) {
        // The whole length is offered, and the cut to run.done below drops the part the run did
        // not fill, so that a caller sees the length read as the size of the result.
        Bytes dest(static_cast<std::size_t>(length));
        const d88::RunResult run = reader->readRun({start, length, layout}, dest);
        EXPECT_GE(run.done, 0);
        EXPECT_LE(run.done, length);
        // The reason and the count must agree both ways: a full run gives no reason, and a run
        // that falls short has to name one. A length of 0 counts as full.
        EXPECT_EQ(run.reason == StopReason::None, run.done == length);
        dest.resize(static_cast<std::size_t>(run.done));
        return dest;
    }

    // The C, H, R and N of the sectors listed, four bytes a sector, with room
    // for capacity entries.
    Bytes listIds(int track, std::size_t capacity = 64) { return listIdsOf(*reader, track, capacity); }
    // Checks that the count stays within the room given and that each entry's index is its place
    // in the list. The status is not looked at, so an absent track and a track whose first header
    // ends the walk both give an empty result.
    static Bytes listIdsOf(DiskImageReader& from, int track, std::size_t capacity = 64) {
        std::vector<d88::SectorEntry> entries(capacity);
        const d88::TrackListing listing = from.listSectors(track, entries);
        EXPECT_GE(listing.count, 0);
        EXPECT_LE(static_cast<std::size_t>(listing.count), capacity);
        Bytes ids;
        for (int i = 0; i < listing.count; ++i) {
            const d88::SectorEntry& e = entries[static_cast<std::size_t>(i)];
            EXPECT_EQ(e.index, i);
            ids.insert(ids.end(), {e.c, e.h, e.r, e.n});
        }
        return ids;
    }

    // Nothing of an earlier disk shows through.
    static void expectNoDiskSelected(DiskImageReader& from) {
        // The accessors have set values for the state without a disk: a start of -1, which no real
        // disk has, a limit of 0 and a media type of -1, which differs from all byte values 0 to
        // 255.
        EXPECT_STREQ(from.diskName(), "");
        EXPECT_EQ(from.mediaType(), -1);
        EXPECT_EQ(from.writeProtect(), 0);
        EXPECT_EQ(from.diskStart(), -1);
        EXPECT_EQ(from.diskLimit(), 0);
        EXPECT_EQ(from.diskSizeField(), 0u);
        // The table is checked over all its 164 entries, since a disk selected earlier may have
        // filled any of them. An entry of 0 means that the track is absent.
        for (int t = 0; t < 164; ++t) EXPECT_EQ(from.trackEntry(t), 0u) << "track " << t;
        // The lookups have to agree with the accessors: neither a sector nor a listing may come
        // from the disk that was selected before.
        EXPECT_EQ(readSectorOf(from, {0, 0, 0, 1, 1}).size(), 0u);
        EXPECT_EQ(listIdsOf(from, 0).size(), 0u);
    }

    // Members are destroyed in reverse order: the reader first, then the source it reads from, and
    // the directory last, when nothing in the fixture still uses the file in it.
    d88test::TempDir dir;
    std::unique_ptr<d88::FileSource> source;
    std::unique_ptr<DiskImageReader> reader;
};

// A disk holding nothing but its header, named so that selectDisk shows which
// one it loaded.
DiskSpec emptyDisk(const std::string& name) {
    // With no tracks the disk is 0x2B0 = 688 bytes long, so several of them in a row put the next
    // header at 688, 1376 and so on, unless a size override says otherwise.
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    return disk;
}

// The scan steps from one header to the next by the size each gives, and stops when less than a
// whole header is left or 64 disks are counted.
TEST_F(ReaderTest, ScanFindsTheDisksLaidEndToEnd) {
    struct Case {
        const char* what;
        Bytes image;
        int count;
    };
    // Disk A takes 688 bytes, so B starts at offset 688. The five bytes added below are too few
    // for a header and must not count as a third disk.
    Bytes twoDisksAndStray = d88test::buildImage({emptyDisk("A"), standardDisk("B")});
    twoDisksAndStray.insert(twoDisksAndStray.end(), {1, 2, 3, 4, 5});
    std::vector<DiskSpec> seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(emptyDisk("D" + std::to_string(i)));
    // 687 bytes is the longest file that cannot hold a header. The last row has 70 disks and
    // expects 64, the most a reader counts.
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
        EXPECT_EQ(reader->imageSize(), static_cast<std::int64_t>(c.image.size()));
        EXPECT_EQ(reader->diskCount(), c.count);
        // Indexes run from 0, so the count itself is the first one out of range. For an image
        // without disks this tries index 0.
        EXPECT_FALSE(reader->selectDisk(c.count));
        if (c.count == 0) {
            EXPECT_EQ(readStandard(0, 1).size(), 0u);
        } else {
            ASSERT_TRUE(reader->selectDisk(c.count - 1));
        }
    }
    // The 64th disk of seventy is the one at index 63.
    ASSERT_TRUE(openDisks(seventy));
    // The names were given in file order, D0 to D69, so D63 here shows that the first 64 disks are
    // the ones kept.
    ASSERT_TRUE(reader->selectDisk(63));
    EXPECT_STREQ(reader->diskName(), "D63");
}

// A size of 0 moves the scan on by nothing, so it meets the same header again and again. The limit
// of 64 disks is what ends it.
TEST_F(ReaderTest, ZeroSizeDiskIsFoundAgainAtTheSameOffset) {
    DiskSpec disk = emptyDisk("LOOP");
    // Only the size field in the header changes; the bytes of the disk NEVER still follow at
    // offset 688, but the scan does not get that far.
    disk.sizeOverride = 0;
    ASSERT_TRUE(openDisks({disk, emptyDisk("NEVER")}));
    EXPECT_EQ(reader->diskCount(), 64);
    // The first, second and last index all name the one disk at offset 0.
    for (int i : {0, 1, 63}) {
        ASSERT_TRUE(reader->selectDisk(i));
        EXPECT_STREQ(reader->diskName(), "LOOP");
    }
}

// The second disk starts at 0x2B0. Adding 0x80000000 gives 0x800002B0, negative as a signed 32-bit
// number; adding 0xFFFFFD50 gives 2^32, which wraps to 0; adding 0x7FFFFD50 gives 0x80000000, one
// more than INT_MAX.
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
        // THIRD lies right behind SECOND in the file, but the scan follows the size field and not
        // the bytes, so it is not counted.
        EXPECT_EQ(reader->diskCount(), 2);
        ASSERT_TRUE(reader->selectDisk(1));
        EXPECT_STREQ(reader->diskName(), "SECOND");
    }
}

// Covers the name and media type of a good selection, and that a failed one clears the disk
// selected before it and does not leave it in place.
TEST_F(ReaderTest, SelectDiskLoadsNameAndMediaTypeAndResetsOnFailure) {
    DiskSpec first = standardDisk();
    first.name = Bytes(17, 'N');  // 17 non-zero bytes: the name is the first 16
    first.mediaType = 0x20;
    DiskSpec second = standardDisk("AB");
    second.name.insert(second.name.end(), {0, 'X', 'Y'});  // a zero ends the name early
    second.mediaType = 0xFF;

    // A null pointer with a length of 0 is an image of no bytes: the reader can be built on it,
    // finds no disk and refuses index 0.
    d88::MemorySource nothing(nullptr, 0);
    DiskImageReader empty(nothing);
    EXPECT_FALSE(empty.selectDisk(0));  // an image of no disk
    expectNoDiskSelected(empty);

    ASSERT_TRUE(openDisks({first, second}));
    ASSERT_EQ(reader->diskCount(), 2);
    EXPECT_EQ(readStandard(0, 1).size(), 0u) << "no disk selected yet";

    ASSERT_TRUE(reader->selectDisk(0));
    EXPECT_EQ(std::string(reader->diskName()), std::string(16, 'N'));
    EXPECT_EQ(reader->mediaType(), 0x20);
    ASSERT_TRUE(reader->selectDisk(1));
    EXPECT_STREQ(reader->diskName(), "AB");
    EXPECT_EQ(reader->mediaType(), 0xFF);
    EXPECT_TRUE(sameBytes(readStandard(3, 7), d88test::sectorPattern(3, 7)));

    for (int bad : {2, -1}) {
        SCOPED_TRACE(bad);
        // Selected anew for each bad index, so that the failing call has a loaded disk to clear.
        // Without this the second round would start from a reader that is empty already.
        ASSERT_TRUE(reader->selectDisk(1));
        EXPECT_FALSE(reader->selectDisk(bad));
        expectNoDiskSelected(*reader);
        // This sector read whole just before the loop, so an empty result can only come from the
        // lost selection.
        EXPECT_EQ(readStandard(3, 7).size(), 0u);
        EXPECT_EQ(listIds(3).size(), 0u);
    }
}

TEST_F(ReaderTest, NothingOfADiskOutlivesItsSelectionOrItsReader) {
    ASSERT_TRUE(openDisks({standardDisk("OLD"), emptyDisk("OLD2")}));
    expectNoDiskSelected(*reader);  // before any selectDisk
    ASSERT_TRUE(reader->selectDisk(0));
    // Shows that disk 0 is really in use before the second reader and the later selections are
    // compared with it.
    ASSERT_EQ(readStandard(0, 1).size(), 256u);

    // A fresh reader over the same source, while the first one has a disk
    // selected, starts with none.
    DiskImageReader fresh(*source);
    EXPECT_EQ(fresh.diskCount(), 2);
    expectNoDiskSelected(fresh);
    EXPECT_EQ(reader->diskStart(), 0) << "the first reader keeps its disk";

    // Selecting a disk of no tracks after one of many leaves none of them.
    ASSERT_TRUE(reader->selectDisk(1));
    EXPECT_STREQ(reader->diskName(), "OLD2");
    // OLD had tracks and OLD2 has none, so an entry left standing here would belong to OLD.
    for (int t = 0; t < 164; ++t) EXPECT_FALSE(reader->hasTrack(t)) << "track " << t;
    EXPECT_EQ(readStandard(0, 1).size(), 0u);

    // A failed selection after a good one leaves nothing.
    ASSERT_TRUE(reader->selectDisk(0));
    EXPECT_FALSE(reader->selectDisk(2));
    expectNoDiskSelected(*reader);
}

// A sector is found by the four values of its ID, C, H, R and N, together. Its place in the track
// does not matter, except that the first of two equal IDs wins.
TEST_F(ReaderTest, FindsSectorsByIdWhateverTheirOrder) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    // A second sector 5 on track 2, later in the file: the first one wins.
    SectorSpec repeat = disk.tracks[2].sectors.front();
    // The copy keeps the C, H and N of track 2, so changing R alone makes its ID equal to that of
    // the real sector 5. Its data of 0xEE bytes would show at once if the later one were taken.
    repeat.r = 5;
    repeat.data = Bytes(256, 0xEE);
    disk.tracks[2].sectors.push_back(repeat);
    // The track now has 17 headers. With a count of 16 the walk would end before the added one,
    // and the test would pass without ever having a duplicate in reach.
    for (auto& s : disk.tracks[2].sectors) s.countField = 17;
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));

    for (int track : {0, 1, 2, 79}) {
        const std::vector<SectorSpec>& laid = disk.tracks[track].sectors;
        for (int r = 1; r <= 16; ++r) {
            SCOPED_TRACE("track " + std::to_string(track) + " sector " + std::to_string(r));
            ASSERT_TRUE(sameBytes(readStandard(track, r), d88test::sectorPattern(track, r)));
            // Its index is its place in the file, the first one of that number.
            const d88::SectorLookup found = reader->findSector({track, track / 2, track % 2, r, 1});
            // The search runs over the spec in the order the sectors were laid, so for sector 5 of
            // track 2 it also stops at the first of the two.
            const auto place = std::find_if(laid.begin(), laid.end(), [&](const SectorSpec& s) { return s.r == r; });
            EXPECT_EQ(found.sector.index, place - laid.begin());
        }
    }
    // A shorter destination takes the data's first bytes; an ID that is
    // nowhere, or with another N, is not found.
    const Bytes nine = d88test::sectorPattern(2, 9);
    // Track 2 is cylinder 1, head 0. A limit of 10 gives the first ten bytes of the sector, and
    // the limit of 0 below gives none, though the sector is found.
    EXPECT_TRUE(sameBytes(readSector({2, 1, 0, 9, 1}, 10), Bytes(nine.begin(), nine.begin() + 10)));
    EXPECT_EQ(readSector({2, 1, 0, 9, 1}, 0).size(), 0u);
    EXPECT_EQ(reader->findSector({2, 1, 0, 17, 1}).status, Lookup::NotFound);
    EXPECT_EQ(reader->findSector({2, 1, 0, 9, 2}).status, Lookup::NotFound);
    EXPECT_EQ(reader->findSector({2, 0, 0, 9, 1}).status, Lookup::NotFound);  // wrong C
    EXPECT_EQ(reader->findSector({2, 1, 1, 9, 1}).status, Lookup::NotFound);  // wrong H
    // -1 and 164 lie just outside the table of 164 entries. 80 lies inside it, but the standard
    // disk ends with track 79, so its entry is empty. All three must give the same status.
    for (int track : {-1, 164, 80}) {
        EXPECT_EQ(reader->findSector({track, track / 2, track % 2, 1, 1}).status, Lookup::TrackAbsent) << track;
    }
}

// The number of sectors is not stored per track but repeated in each sector header, so the headers
// themselves tell the walk where to end. Each of three tracks here has one thing changed.
TEST_F(ReaderTest, SectorHeadersEndTheWalk) {
    DiskSpec disk = standardDisk();
    // Track 0 claims 4 sectors: sector 5 and later lie beyond its walk.
    for (auto& s : disk.tracks[0].sectors) s.countField = 4;
    // Track 1's third header has a sector count of 0: it and all after it are out.
    disk.tracks[1].sectors[2].countField = 0;
    // Track 2 holds a short sector 3 of 100 bytes.
    disk.tracks[2].sectors[2].data.resize(100);
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));

    // With a count of 4 the fourth header is still part of the track and the fifth is not,
    // although its bytes are in the file.
    EXPECT_EQ(readStandard(0, 4).size(), 256u);
    EXPECT_EQ(readStandard(0, 5).size(), 0u);
    EXPECT_EQ(readStandard(1, 2).size(), 256u);
    EXPECT_EQ(readStandard(1, 3).size(), 0u);
    EXPECT_EQ(readStandard(1, 4).size(), 0u);
    // A sector shorter than its size code says is still found, and gives the 100 bytes it has and
    // not 256.
    EXPECT_TRUE(sameBytes(readStandard(2, 3), disk.tracks[2].sectors[2].data));
    // Four bytes are listed per sector: 16 bytes are the four sectors of track 0, and 8 bytes are
    // the two of track 1 that come before the header with count 0.
    EXPECT_EQ(listIds(0).size(), 16u);
    EXPECT_EQ(listIds(1).size(), 8u);
}

// A track entry is an offset from the start of the disk. It is taken when it is neither 0 nor
// greater than the disk's size field; equal is still allowed.
TEST_F(ReaderTest, TrackEntriesAreBoundedByTheDiskSize) {
    DiskSpec disk = standardDisk();
    disk.trackEntryOverride[5] = 0;            // absent, though its sectors are there
    disk.trackEntryOverride[6] = 0x80000000u;  // past INT_MAX: absent
    disk.trackEntryOverride[7] = 0xFFFFFFFFu;
    // Built from an unchanged standard disk just to learn where track 79 starts; the overrides
    // change fields and do not move the sectors.
    const Bytes standard = d88test::buildDisk(standardDisk());
    // The table starts at 0x20 with four bytes an entry, so the entry of track 79 is at 32 + 316 =
    // 348.
    const std::uint32_t track79 = d88::le32(standard.data() + 0x20 + 4 * 79);

    for (std::uint32_t size : {track79, track79 - 1}) {
        SCOPED_TRACE(size);
        disk.sizeOverride = size;  // an entry equal to the size still passes
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader->selectDisk(0));
        // The bytes past the size then read as a further disk, where the
        // walk of disk 0 ends.
        EXPECT_EQ(reader->hasTrack(79), size == track79);
        // At the equal size the track is there but has no bytes before the next disk, so the
        // sector is not found. With one byte less the entry is out of bounds and the track itself
        // is absent.
        EXPECT_EQ(reader->findSector({79, 39, 1, 1, 1}).status,
                  size == track79 ? Lookup::NotFound : Lookup::TrackAbsent);
        // This sector ends well before either size, so moving the bound by one byte must not touch
        // it.
        EXPECT_EQ(readStandard(78, 1).size(), 256u);
        for (int absent : {5, 6, 7}) {
            EXPECT_EQ(reader->findSector({absent, absent / 2, absent % 2, 1, 1}).status, Lookup::TrackAbsent)
                << absent;
            EXPECT_EQ(listIds(absent).size(), 0u) << absent;
        }
    }
}

// Such a size is larger than any track entry, so the bound on the entries alone would let them all
// through. The disk can still be selected, but its tracks count as absent.
TEST_F(ReaderTest, DiskSizeFieldPastIntMaxReadsNothing) {
    for (std::uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        DiskSpec disk = standardDisk();
        disk.sizeOverride = size;
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader->selectDisk(0));
        EXPECT_EQ(reader->findSector({0, 0, 0, 1, 1}).status, Lookup::TrackAbsent);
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
    // Only the header of the first disk is written here; its size field of 0x7FFFF000 is what
    // leads the scan to the second one.
    d88test::writeFile(path, d88test::buildDisk(first));
    {
        // Opened for reading and writing because opening for output alone would empty the file and
        // lose the first header. The block closes the stream before the image is opened for the
        // test.
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        // Seeking past the end and writing there leaves a gap that reads as zeros, and file
        // systems with sparse files need no space for it.
        out.seekp(kSecondStart);
        const Bytes bytes = d88test::buildDisk(second);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Write errors may not show until the buffer goes out, so the flush makes a full disk fail
        // here and not as a puzzling result in the reader.
        ASSERT_TRUE(out.flush());
    }
    ASSERT_TRUE(openPath(path));
    ASSERT_EQ(reader->diskCount(), 2);
    ASSERT_TRUE(reader->selectDisk(1));
    // The track starts at 0x7FFFF000 + 0x2B0 = 0x7FFFF2B0, still below INT_MAX, so this sector
    // must read as on any other disk.
    EXPECT_TRUE(sameBytes(readStandard(0, 1), d88test::sectorPattern(0, 1)));
    // Start plus entry is 0x7FFFF000 + 0x7FFFFFF0 = 0xFFFFEFF0, negative as a signed 32-bit
    // number. The entry is within the size field, so the track counts as present, and with no
    // bytes there the sector is not found.
    EXPECT_EQ(reader->findSector({1, 0, 1, 1, 1}).status, Lookup::NotFound);
    EXPECT_EQ(listIds(1).size(), 0u);
}

// A sector takes 272 bytes, 16 of header and 256 of data, and track 79 is the last in the file.
// The cuts are thus 660, 552 and 544 bytes into the track.
TEST_F(ReaderTest, EndOfFileInsideATrackCutsTheWalkShort) {
    const Bytes whole = d88test::buildImage({standardDisk()});
    const std::uint32_t track79 = d88::le32(whole.data() + 0x20 + 4 * 79);
    struct Case {
        const char* what;
        std::size_t cut;     // bytes of track 79 kept
        int readable;        // sectors of track 79 still read whole
        std::size_t partial; // bytes of the next sector that are there
        std::size_t listed;  // sectors listed
    };
    const Case cases[] = {
        {"inside the third sector's data", 2 * 272 + 16 + 100, 2, 100, 3},
        {"inside the third sector's header", 2 * 272 + 8, 2, 0, 2},
        {"after the second sector", 2 * 272, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openImage(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(track79 + c.cut))));
        ASSERT_TRUE(reader->selectDisk(0));
        for (int r = 1; r <= 16; ++r) {
            // Sectors up to readable give 256 bytes, the next one gives what is left of it, and
            // later ones nothing. For the cut at 660 that is 256, 256, 100 and then 0.
            const std::size_t expected = r <= c.readable ? 256u : r == c.readable + 1 ? c.partial : 0u;
            EXPECT_EQ(readStandard(79, r).size(), expected) << "sector " << r;
        }
        const d88::SectorLookup third = reader->findSector({79, 39, 1, 3, 1});
        // With its header whole and some data gone the third sector is found but cut short. With
        // half a header there is no ID to compare, so it is not found.
        EXPECT_EQ(third.status, c.partial > 0 ? Lookup::CutShort : Lookup::NotFound);
        // A sector is listed as soon as its header is whole, even when its data is not. That is
        // why the first case lists three sectors but reads only two.
        EXPECT_EQ(listIds(79).size(), 4 * c.listed);
        // A run counts whole chunks only: the 100 bytes of the third sector are left out, and 512
        // remain.
        EXPECT_EQ(readRun({79, 39, 1, 1, 1}, 16 * 256).size(), static_cast<std::size_t>(c.readable) * 256);
    }
}

TEST_F(ReaderTest, WalkWithoutAnEndingHeaderStopsAtTheEndOfTheFile) {
    DiskSpec disk = standardDisk();
    // No header counts itself last: the walk runs on through the later tracks.
    for (auto& [index, track] : disk.tracks) {
        // The disk has 80 * 16 = 1280 sectors, so no header comes near place 65535 and the counts
        // cannot end a walk.
        for (auto& s : track.sectors) s.countField = 0xFFFF;
    }
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));
    // No sector has the number 99, so this search passes every header from track 0 to the end of
    // the file and must still stop there.
    EXPECT_EQ(reader->findSector({0, 0, 0, 99, 1}).status, Lookup::NotFound);
    // The walk that starts at track 78 also goes through track 79: 32 sectors of four bytes each.
    // The room for 100 entries makes sure that the end of the file is what stops the list.
    EXPECT_EQ(listIds(78, 100).size(), 4u * 32);
}

// A run looks up one sector after another and steps to the next ID as the layout says, from the
// last sector of a track to the first of the next.
TEST_F(ReaderTest, RunsCrossSectorHeadAndCylinderBoundaries) {
    DiskSpec disk = standardDisk();
    // The sectors lie out of order in the file, so a run that only read on from one sector to the
    // bytes behind it would give wrong data.
    d88test::scrambleSectors(disk);
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));
    struct Case {
        const char* what;
        SectorAddress start;
        int length;
    };
    // 0x5F00 is 24320 = 95 * 256. From sector 2 of track 0 that is 15 sectors there and 80 more on
    // tracks 1 to 5. The 300 bytes are one sector of 256 and the first 44 of the next.
    const Case cases[] = {
        {"head 0 to head 1, same cylinder", {4, 2, 0, 16, 1}, 3 * 256},
        {"head 1 to head 0, next cylinder", {5, 2, 1, 16, 1}, 3 * 256},
        {"95 sectors over six tracks", {0, 0, 0, 2, 1}, 0x5F00},
        {"a last chunk of 44 bytes", {7, 3, 1, 15, 1}, 300},
        {"nothing asked", {7, 3, 1, 15, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(sameBytes(readRun(c.start, c.length), disk.expectedRun(c.start.track, c.start.r, c.length)));
    }

    struct Stop {
        const char* what;
        SectorAddress start;
        int length;
        int done;
        StopReason reason;
        SectorAddress stop;
    };
    // The first run reads sectors 15 and 16 of track 79, 512 bytes, and stops at the address it
    // would have read next. The second asks for C 2 on track 3, whose sectors have C 1, so it
    // stops at its own start with nothing done.
    const Stop stops[] = {
        {"past the last track", {79, 39, 1, 15, 1}, 4 * 256, 2 * 256, StopReason::TrackAbsent, {80, 40, 0, 1, 1}},
        {"a first sector that is not there", {3, 2, 1, 1, 1}, 256, 0, StopReason::SectorNotFound, {3, 2, 1, 1, 1}},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        Bytes dest(static_cast<std::size_t>(s.length));
        const d88::RunResult run = reader->readRun({s.start, s.length, kStandardLayout}, dest);
        EXPECT_EQ(run.done, s.done);
        EXPECT_EQ(run.reason, s.reason);
        EXPECT_EQ(run.stop.track, s.stop.track);
        EXPECT_EQ(run.stop.c, s.stop.c);
        EXPECT_EQ(run.stop.h, s.stop.h);
        EXPECT_EQ(run.stop.r, s.stop.r);
        // The chunk is what the run wanted from the sector it stopped at: 256 bytes in both rows.
        EXPECT_EQ(run.chunk, 256);
    }

    // A destination shorter than the run takes as much of it as it holds.
    Bytes small(300);
    // The destination limits the run as a length would: 256 bytes of sector 1 and 44 of sector 2,
    // though 1024 were asked for.
    EXPECT_EQ(reader->readRun({{0, 0, 0, 1, 1}, 1024, kStandardLayout}, small).done, 300);
    EXPECT_TRUE(sameBytes(small, disk.expectedRun(0, 1, 300)));
}

// A disk of tracks laid out as layout gives them: C and H from the track
// index and the heads, the sectors' numbers and size code from the layout,
// stored out of order.
DiskSpec layoutDisk(const TrackLayout& layout, int tracks) {
    // With two heads track 3 gets C 1 and H 1; with one head it gets C 3 and H 0. This difference
    // is what the runs with the wrong number of heads trip over.
    DiskSpec disk;
    for (int t = 0; t < tracks; ++t) {
        for (int r = layout.firstSector; r <= layout.lastSector; ++r) {
            SectorSpec s;
            s.c = static_cast<unsigned char>(t / layout.heads);
            s.h = static_cast<unsigned char>(t % layout.heads);
            s.r = static_cast<unsigned char>(r);
            s.n = static_cast<unsigned char>(layout.sizeCode);
            // The data length follows the size code: 256 bytes for code 1, 512 for 2 and 1024 for
            // 3.
            s.data = d88test::sectorPattern(t, r, d88::nominalLength(layout.sizeCode));
            disk.tracks[t].sectors.push_back(s);
        }
    }
    d88test::scrambleSectors(disk);
    return disk;
}

TEST_F(ReaderTest, RunsStepThroughTheLayoutTheyAreGiven) {
    // The four values are the first sector, the last sector, the size code and the number of
    // heads.
    constexpr TrackLayout kOneHead{1, 16, 1, 1};
    constexpr TrackLayout k26x256{1, 26, 1, 2};
    constexpr TrackLayout k8x1024{1, 8, 3, 2};
    constexpr TrackLayout k9x512{1, 9, 2, 2};
    constexpr TrackLayout k3to8{3, 8, 1, 2};
    struct Case {
        const char* what;
        TrackLayout disk;  // how the disk is laid out
        TrackLayout run;   // the layout the run is given
        SectorAddress start;
        int length;
        std::vector<SectorAddress> read;  // the sectors the run reads, in order
        StopReason reason;
    };
    // In the third row the disk has one head but the run steps by two: after sector 16 of track 0
    // it looks for C 0, H 1 on track 1, where the sectors have C 1, H 0. It stops with one sector
    // read.
    const Case cases[] = {
        {"one head: every track a cylinder", kOneHead, kOneHead, {0, 0, 0, 16, 1}, 3 * 256,
         {{0, 0, 0, 16, 1}, {1, 1, 0, 1, 1}, {1, 1, 0, 2, 1}}, StopReason::None},
        {"one head, a last chunk of 17 bytes", kOneHead, kOneHead, {2, 2, 0, 16, 1}, 2 * 256 + 17,
         {{2, 2, 0, 16, 1}, {3, 3, 0, 1, 1}, {3, 3, 0, 2, 1}}, StopReason::None},
        {"two heads' stepping on a one-head disk", kOneHead, kStandardLayout, {0, 0, 0, 16, 1}, 2 * 256,
         {{0, 0, 0, 16, 1}}, StopReason::SectorNotFound},
        {"26 sectors of 256 bytes", k26x256, k26x256, {1, 0, 1, 25, 1}, 4 * 256,
         {{1, 0, 1, 25, 1}, {1, 0, 1, 26, 1}, {2, 1, 0, 1, 1}, {2, 1, 0, 2, 1}}, StopReason::None},
        {"8 sectors of 1024 bytes", k8x1024, k8x1024, {0, 0, 0, 7, 3}, 3 * 1024,
         {{0, 0, 0, 7, 3}, {0, 0, 0, 8, 3}, {1, 0, 1, 1, 3}}, StopReason::None},
        {"9 sectors of 512 bytes", k9x512, k9x512, {1, 0, 1, 9, 2}, 2 * 512 + 100,
         {{1, 0, 1, 9, 2}, {2, 1, 0, 1, 2}, {2, 1, 0, 2, 2}}, StopReason::None},
        {"sectors 3 to 8", k3to8, k3to8, {0, 0, 0, 8, 1}, 2 * 256, {{0, 0, 0, 8, 1}, {1, 0, 1, 3, 1}},
         StopReason::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built with the disk's own layout, while the run below gets c.run, so the two can differ.
        // Six tracks leave room behind the last sector any row reads.
        const DiskSpec disk = layoutDisk(c.disk, 6);
        ASSERT_TRUE(openDisks({disk}));
        ASSERT_TRUE(reader->selectDisk(0));

        Bytes expected;
        const int chunk = d88::nominalLength(c.start.n);
        for (const SectorAddress& at : c.read) {
            // The size of expected so far is the count of bytes done, so the last chunk shrinks to
            // what is left. A length of 1124 at 512 bytes a sector gives 512, 512 and 100.
            const std::size_t want = static_cast<std::size_t>(std::min(chunk, c.length - static_cast<int>(expected.size())));
            const Bytes data = d88test::sectorPattern(at.track, at.r, chunk);
            expected.insert(expected.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(want));
        }
        Bytes dest(static_cast<std::size_t>(c.length));
        std::vector<SectorAddress> read;
        // The callback gets the address asked for and the header found for each sector read.
        // Collecting the addresses shows the path of the run even where the data alone might not.
        const d88::RunResult run = reader->readRun({c.start, c.length, c.run}, dest,
                                                   [&](const SectorAddress& at, const d88::SectorEntry& entry) {
                                                       EXPECT_EQ(entry.r, at.r);
                                                       read.push_back(at);
                                                   });
        EXPECT_EQ(run.reason, c.reason);
        // The sector at which a run stops must not be reported, so the third row expects one call.
        // The sizes have to match before the loop below uses one index for both lists.
        ASSERT_EQ(read.size(), c.read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE("sector " + std::to_string(i));
            EXPECT_EQ(read[i].track, c.read[i].track);
            EXPECT_EQ(read[i].c, c.read[i].c);
            EXPECT_EQ(read[i].h, c.read[i].h);
            EXPECT_EQ(read[i].r, c.read[i].r);
            EXPECT_EQ(read[i].n, c.read[i].n);
        }
        ASSERT_EQ(run.done, static_cast<int>(expected.size()));
        dest.resize(expected.size());
        EXPECT_TRUE(sameBytes(dest, expected));
    }
}

// The step is pure arithmetic on an address and needs no image, so this is a plain test without
// the fixture.
TEST(NextSector, StepsByTheLayout) {
    struct Case {
        const char* what;
        SectorAddress at;
        TrackLayout layout;
        SectorAddress next;
    };
    // The last two rows hold values that cannot go up: a sector number, track or cylinder at
    // INT_MAX stays there and does not overflow. In the very last row the head and the sector
    // still step, from 1 to 0 and from 16 to 1.
    const Case cases[] = {
        {"within a track", {5, 2, 1, 7, 1}, kStandardLayout, {5, 2, 1, 8, 1}},
        {"head 0 to head 1", {4, 2, 0, 16, 1}, kStandardLayout, {5, 2, 1, 1, 1}},
        {"head 1 to the next cylinder", {5, 2, 1, 16, 1}, kStandardLayout, {6, 3, 0, 1, 1}},
        {"one head: the next cylinder", {3, 3, 0, 16, 1}, {1, 16, 1, 1}, {4, 4, 0, 1, 1}},
        {"16 is not the last of 26", {0, 0, 0, 16, 1}, {1, 26, 1, 2}, {0, 0, 0, 17, 1}},
        {"the last of 26", {0, 0, 0, 26, 1}, {1, 26, 1, 2}, {1, 0, 1, 1, 1}},
        {"a first sector of 3, size code kept", {1, 0, 1, 8, 3}, {3, 8, 3, 2}, {2, 1, 0, 3, 3}},
        {"a sector number at INT_MAX", {0, 0, 0, INT_MAX, 1}, kStandardLayout, {0, 0, 0, INT_MAX, 1}},
        {"a track and cylinder at INT_MAX", {INT_MAX, INT_MAX, 1, 16, 1}, kStandardLayout, {INT_MAX, INT_MAX, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SectorAddress next = d88::nextSector(c.at, c.layout);
        EXPECT_EQ(next.track, c.next.track);
        EXPECT_EQ(next.c, c.next.c);
        EXPECT_EQ(next.h, c.next.h);
        EXPECT_EQ(next.r, c.next.r);
        EXPECT_EQ(next.n, c.next.n);
    }
}

// Whether a sector is short depends on the bytes the run still wants from it, not on its size
// code. Nothing of the short sector counts towards done.
TEST_F(ReaderTest, ShortSectorsEndARun) {
    DiskSpec disk = standardDisk();
    disk.tracks[10].sectors[3].data.resize(100);  // sector 4: 100 bytes of 256
    disk.tracks[11].sectors[1].data.resize(40);   // sector 2: less than a 44-byte last chunk
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));
    struct Case {
        SectorAddress start;
        int length, done;
        StopReason reason;
        int stopR, chunk, stoppedSize;
    };
    // Sectors 1 to 3 of track 10 give 768 bytes before sector 4 stops the run. On track 11, 300
    // bytes need 44 from sector 2, which has 40, so 256 are done; a length of 296 needs just those
    // 40 and ends well.
    const Case cases[] = {
        {{10, 5, 0, 1, 1}, 8 * 256, 3 * 256, StopReason::SectorShort, 4, 256, 100},
        {{11, 5, 1, 1, 1}, 300, 256, StopReason::SectorShort, 2, 44, 40},
        {{11, 5, 1, 1, 1}, 256 + 40, 256 + 40, StopReason::None, 0, 0, 0},
        {{10, 5, 0, 4, 1}, 256, 0, StopReason::SectorShort, 4, 256, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("track " + std::to_string(c.start.track) + ", " + std::to_string(c.length) + " bytes");
        Bytes dest(static_cast<std::size_t>(c.length));
        const d88::RunResult run = reader->readRun({c.start, c.length, kStandardLayout}, dest);
        EXPECT_EQ(run.done, c.done);
        EXPECT_EQ(run.reason, c.reason);
        // A run that ends well stopped nowhere, so the last three values of its row are only
        // placeholders and are not compared.
        if (c.reason == StopReason::None) continue;
        EXPECT_EQ(run.stop.r, c.stopR);
        EXPECT_EQ(run.chunk, c.chunk);
        EXPECT_EQ(run.stopped.dataSize, c.stoppedSize);
    }
}

TEST_F(ReaderTest, SizeCodeDecidesTheChunkAndMustMatch) {
    DiskSpec disk = standardDisk();
    // Track 20 holds two 1024-byte sectors of size code 3, then one of code 2.
    disk.tracks[20].sectors.clear();
    // Sector 3 also gets 1024 bytes of data, so its size code is the one thing that can keep a run
    // from reading it.
    for (int r = 1; r <= 3; ++r) {
        SectorSpec s;
        s.c = 10;
        s.r = static_cast<unsigned char>(r);
        s.n = r < 3 ? 3 : 2;
        s.data = d88test::sectorPattern(20, r, 1024);
        disk.tracks[20].sectors.push_back(s);
    }
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));
    Bytes expected = disk.tracks[20].sectors[0].data;
    expected.insert(expected.end(), disk.tracks[20].sectors[1].data.begin(),
                    disk.tracks[20].sectors[1].data.end());
    // The layout asks for size code 3 throughout, so the run reads sectors 1 and 2 and ends at
    // sector 3, which has code 2. 2048 of the 3072 bytes asked for are read.
    EXPECT_TRUE(sameBytes(readRun({20, 10, 0, 1, 3}, 3 * 1024, {1, 16, 3, 2}), expected));
    // The sectors after the first carry the layout's size code: 1 is not there.
    EXPECT_TRUE(sameBytes(readRun({20, 10, 0, 1, 3}, 3 * 1024), disk.tracks[20].sectors[0].data));
    EXPECT_EQ(readRun({20, 10, 0, 1, 1}, 256).size(), 0u) << "another N is not read";
    // None of these codes gives a usable length. From 256 bytes at code 1 the length doubles with
    // each step, so code 24 would mean 2^31 bytes, one more than INT_MAX.
    for (int n : {-1, 24, 255, INT_MAX}) EXPECT_EQ(readRun({20, 10, 0, 1, n}, 1024).size(), 0u) << n;
}

// The list keeps the order of the file, scrambled here, and does not sort by sector number.
TEST_F(ReaderTest, ListsSectorsInFileOrder) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    disk.tracks[3].sectors.front().countField = 0;  // a first header with count 0
    ASSERT_TRUE(openDisks({disk}));
    ASSERT_TRUE(reader->selectDisk(0));

    Bytes expected;
    for (const SectorSpec& s : disk.tracks[9].sectors) expected.insert(expected.end(), {s.c, s.h, s.r, s.n});
    EXPECT_TRUE(sameBytes(listIds(9), expected));
    // With room for one entry the list holds the first sector in the file, whatever its number.
    EXPECT_TRUE(sameBytes(listIds(9, 1), Bytes(expected.begin(), expected.begin() + 4)));
    EXPECT_EQ(listIds(3).size(), 0u);
    EXPECT_EQ(listIds(80).size(), 0u);

    struct Case {
        int track;
        std::size_t capacity;
        Lookup status;
        int count, headers;
        bool full;
    };
    // The headers value counts the headers read, including one that found no room or ended the
    // walk. 16 entries for 16 sectors are enough, so full stays false. With room for one, the
    // second header is read and has no place: count 1, headers 2, full. On track 3 the one header
    // read has a count of 0 and is not listed.
    const Case cases[] = {
        {9, 64, Lookup::Found, 16, 16, false},
        {9, 16, Lookup::Found, 16, 16, false},
        {9, 1, Lookup::Found, 1, 2, true},
        {9, 0, Lookup::Found, 0, 1, true},
        {3, 64, Lookup::Found, 0, 1, false},
        {80, 64, Lookup::TrackAbsent, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("track " + std::to_string(c.track) + ", room for " + std::to_string(c.capacity));
        std::vector<d88::SectorEntry> entries(c.capacity);
        const d88::TrackListing listing = reader->listSectors(c.track, entries);
        EXPECT_EQ(listing.status, c.status);
        EXPECT_EQ(listing.count, c.count);
        EXPECT_EQ(listing.headers, c.headers);
        EXPECT_EQ(listing.full, c.full);
    }
}

// The first 16 bytes of a disk header can pass for a sector header, so the walk needs a limit at
// the next disk. The names and sizes here are chosen so that a walk without it would find a
// sector.
TEST_F(ReaderTest, WalkNeverCrossesIntoTheNextDisk) {
    // Disk 0's last track has no header that ends its walk and lacks sector
    // 16. Disk 1's header reads as a sector header whose data size steps
    // exactly onto disk 1's own sector 16 of the same ID.
    DiskSpec first = standardDisk("FIRST");
    auto& last = first.tracks[79].sectors;
    // Sector 16 is taken off the first disk, so a sector 16 found on its track 79 could only come
    // from the second disk.
    last.pop_back();
    for (SectorSpec& s : last) s.countField = 0xFFFF;
    DiskSpec second;
    second.name = Bytes(14, 'X');
    // Bytes 14 and 15 of a sector header hold the data size, low byte first: 0xA0, 0x02 is 0x02A0
    // = 672. With the 16 bytes before them that makes 688, the length of the disk header, so the
    // next step would land on the first sector of the second disk.
    second.name.insert(second.name.end(), {0xA0, 0x02});  // 672 bytes: the rest of the header
    second.tracks[79].sectors.push_back({39, 1, 16, 1, {}, {}, Bytes(256, 0xEE)});
    ASSERT_TRUE(openDisks({first, second}));

    ASSERT_TRUE(reader->selectDisk(0));
    EXPECT_EQ(reader->findSector({79, 39, 1, 16, 1}).status, Lookup::NotFound);
    EXPECT_EQ(listIds(79).size(), 15u * 4);
    ASSERT_TRUE(reader->selectDisk(1));
    // The same ID is found once its own disk is selected, so the sector is really there and it was
    // the limit that kept it out above.
    EXPECT_TRUE(sameBytes(readStandard(79, 16), Bytes(256, 0xEE)));

    // The last disk's walk may run to the end of the file: a size field that
    // is too small loses nothing.
    DiskSpec small;
    small.tracks[0].sectors = {{0, 0, 1, 1, {}, {}, Bytes(256, 1)}, {0, 0, 2, 1, {}, {}, Bytes(256, 2)}};
    small.sizeOverride = 0x2B0 + 272;  // counts the first sector only
    ASSERT_TRUE(openDisks({small}));
    // The size field ends the disk at 688 + 272 = 960. The 272 bytes after that are too few for a
    // header, so no second disk is counted and this one is the last.
    ASSERT_EQ(reader->diskCount(), 1);
    ASSERT_TRUE(reader->selectDisk(0));
    // The limit is the end of the file, 688 + 544 = 1232, and not the 960 of the size field.
    EXPECT_EQ(reader->diskLimit(), 0x2B0 + 2 * 272);
    EXPECT_TRUE(sameBytes(readStandard(0, 2), Bytes(256, 2)));
}

// The walk goes by the largest count seen so far and ends when it has passed that many headers. A
// single header with a wrong, smaller count then neither ends the walk early nor keeps it going.
TEST_F(ReaderTest, WalkEndsOnceEveryCountSeenIsPassed) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> counts;  // of the 16 headers, in order
        int lastFound;                      // sectors 1..lastFound are found
    };
    // The second header is at place 2 with a count of 1, so it doesn't match its own count, and
    // neither does any later one. The 2 seen in the first header ends the walk after two sectors.
    std::vector<std::uint16_t> twoThenOnes(16, 1);
    twoThenOnes[0] = 2;
    // The eighth header says 3 although seven came before it. The 16 seen earlier is larger and
    // still holds, so all 16 sectors are found.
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
        ASSERT_TRUE(reader->selectDisk(0));
        for (int r = 1; r <= 16; ++r) {
            EXPECT_EQ(readStandard(0, r).size(), r <= c.lastFound ? 256u : 0u) << "sector " << r;
        }
        d88::SectorEntry listed[64];
        const d88::TrackListing listing = reader->listSectors(0, listed);
        EXPECT_EQ(listing.count, c.lastFound);
        // As many headers read as listed means that the walk ended at the last sector itself,
        // without looking at the one behind it.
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
    // Where track 2 starts, taken from its entry at 32 + 8 = 40, so that the cut below can be
    // placed by bytes within that track.
    const std::int64_t track2 = d88::le32(whole.data() + 0x20 + 4 * 2);
    // The file ends 10 bytes into track 2's first sector data.
    ASSERT_TRUE(openImage(Bytes(whole.begin(), whole.begin() + track2 + 16 + 10)));
    ASSERT_TRUE(reader->selectDisk(0));

    struct Case {
        const char* what;
        SectorAddress at;
        Lookup status;
        int dataSize, available;
    };
    // A sector of no data is found with size 0, which is not the same as an ID that is missing.
    // Where the file ends early, dataSize keeps the 256 of the header and available says that 10
    // bytes are there.
    const Case cases[] = {
        {"a whole sector", {1, 0, 1, 1, 1}, Lookup::Found, 256, 256},
        {"no data bytes", {1, 0, 1, 4, 1}, Lookup::Found, 0, 0},
        {"fewer bytes than its size code", {1, 0, 1, 5, 1}, Lookup::Found, 100, 100},
        {"cut short by the end of the file", {2, 1, 0, 1, 1}, Lookup::CutShort, 256, 10},
        {"no such sector", {1, 0, 1, 17, 1}, Lookup::NotFound, 0, 0},
        {"an absent track", {90, 45, 0, 1, 1}, Lookup::TrackAbsent, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88::SectorLookup found = reader->findSector(c.at);
        EXPECT_EQ(found.status, c.status);
        // Without a sector found there is no header to compare; the zeros in the last two rows
        // only fill the table.
        if (c.status != Lookup::Found && c.status != Lookup::CutShort) continue;
        EXPECT_EQ(found.sector.dataSize, c.dataSize);
        EXPECT_EQ(found.sector.available, c.available);
        EXPECT_EQ(found.sector.r, c.at.r);
        // The bytes there are the file's bytes at the data offset.
        Bytes data(static_cast<std::size_t>(found.sector.available));
        ASSERT_TRUE(reader->readData(found.sector, data));
        const auto from = whole.begin() + found.sector.dataOffset;
        EXPECT_TRUE(sameBytes(data, Bytes(from, from + found.sector.available)));
    }
    // The data offset points at the sector's bytes; the header's flag bytes come along.
    const d88::SectorLookup six = reader->findSector({1, 0, 1, 6, 1});
    ASSERT_EQ(six.status, Lookup::Found);
    EXPECT_TRUE(sameBytes(Bytes(whole.begin() + six.sector.dataOffset, whole.begin() + six.sector.dataOffset + 256),
                          d88test::sectorPattern(1, 6)));
    EXPECT_EQ(six.sector.deleted, 0x10);
    EXPECT_EQ(six.sector.status, 0xA0);
    EXPECT_EQ(six.sector.density, 0x40);

    // A run ends at the first sector that cannot give its whole chunk, and
    // says why, with the header it found there.
    struct Stop {
        const char* what;
        SectorAddress start;
        int done;
        StopReason reason;
        int stopR, stoppedSize, stoppedAvailable;
    };
    // The two reasons differ in who is to blame. A header that promises too little, 0 bytes here,
    // gives SectorShort; one that promises 256 while the file holds only 10 gives DataCutOff.
    const Stop stops[] = {
        {"a sector of no data", {1, 0, 1, 1, 1}, 3 * 256, StopReason::SectorShort, 4, 0, 0},
        {"a sector cut off by the end of the file", {2, 1, 0, 1, 1}, 0, StopReason::DataCutOff, 1, 256, 10},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        Bytes dest(4096);
        const d88::RunResult run = reader->readRun({s.start, 4096, kStandardLayout}, dest);
        EXPECT_EQ(run.done, s.done);
        EXPECT_EQ(run.reason, s.reason);
        EXPECT_EQ(run.stop.r, s.stopR);
        EXPECT_EQ(run.chunk, 256);
        EXPECT_EQ(run.stopped.r, s.stopR);
        EXPECT_EQ(run.stopped.dataSize, s.stoppedSize);
        EXPECT_EQ(run.stopped.available, s.stoppedAvailable);
    }
}

// A failed read must not pass for a missing track or sector, or damage to the medium would look
// like an empty disk.
TEST_F(ReaderTest, ReadErrorsAreNotMissingData) {
    const Bytes image = d88test::buildImage({standardDisk()});
    const std::int64_t track3 = d88::le32(image.data() + 0x20 + 4 * 3);
    const std::error_code ioError = std::make_error_code(std::errc::io_error);
    struct Case {
        const char* what;
        std::int64_t failFrom;
    };
    // Five sectors of 272 bytes come first, so the failures start 1368 and 1476 bytes into track
    // 3: in the middle of the sixth header, and 100 bytes into the data behind it.
    const Case cases[] = {
        {"in the sixth sector's header", track3 + 5 * 272 + 8},
        {"in the sixth sector's data", track3 + 5 * 272 + 16 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d88test::FailingSource failing(image, c.failFrom);
        DiskImageReader damaged(failing);
        // The scan and the selection succeed, since neither has to read as far as track 3. The
        // error comes only with the run below.
        ASSERT_FALSE(damaged.error());
        ASSERT_TRUE(damaged.selectDisk(0));
        EXPECT_EQ(readSectorOf(damaged, {3, 1, 1, 2, 1}).size(), 256u);

        Bytes dest(4096);
        const d88::RunResult run = damaged.readRun({{3, 1, 1, 1, 1}, 4096, kStandardLayout}, dest);
        // The five sectors before the failure count as done, so a caller can keep them and knows
        // from the stop address that sector 6 failed.
        EXPECT_EQ(run.done, 5 * 256);
        EXPECT_EQ(run.reason, StopReason::ReadError);
        EXPECT_EQ(run.stop.r, 6);
        EXPECT_EQ(damaged.error(), ioError);
        // The error stays: nothing reads as absent or missing, and nothing
        // reads at all.
        const d88::SectorLookup first = damaged.findSector({0, 0, 0, 1, 1});
        // Track 0 lies well before the failing bytes and could still be read, so this status comes
        // from the kept error and not from a new attempt.
        EXPECT_EQ(first.status, Lookup::ReadError);
        d88::SectorEntry listed[64];
        EXPECT_EQ(damaged.listSectors(0, listed).status, Lookup::ReadError);
        EXPECT_EQ(damaged.readRun({{0, 0, 0, 1, 1}, 256, kStandardLayout}, dest).reason, StopReason::ReadError);
        EXPECT_FALSE(damaged.selectDisk(0));
        // The failed calls in between must not replace or clear the error that was met first.
        EXPECT_EQ(damaged.error(), ioError);
    }

    // An error while the disks are found is kept from the start.
    d88test::FailingSource early(image, 100);
    // The failure starts at byte 100, inside the 688 bytes of the first disk header, so the
    // constructor's scan already meets it and counts no disk.
    DiskImageReader unread(early);
    EXPECT_EQ(unread.error(), ioError);
    EXPECT_EQ(unread.diskCount(), 0);
    EXPECT_FALSE(unread.selectDisk(0));
}

// The reader must not depend on which source it has, so the same runs go through both and are
// compared with each other, not with fixed values.
TEST_F(ReaderTest, MemoryAndFileSourcesReadTheSame) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    // A missing track, and the shortened sector below, make some runs stop early, so the reasons
    // are compared as well as the data.
    disk.tracks.erase(57);
    disk.tracks[3].sectors[4].data.resize(100);
    const Bytes image = d88test::buildImage({disk, standardDisk("TWO")});
    ASSERT_TRUE(openImage(image));
    d88::MemorySource memory(image.data(), image.size());
    DiskImageReader other(memory);
    ASSERT_EQ(reader->diskCount(), other.diskCount());
    for (int d = 0; d < reader->diskCount(); ++d) {
        ASSERT_TRUE(reader->selectDisk(d));
        ASSERT_TRUE(other.selectDisk(d));
        for (int track = 0; track < 80; ++track) {
            SCOPED_TRACE("disk " + std::to_string(d) + " track " + std::to_string(track));
            // 95 sectors from sector 1 reach into the sixth track, so the gap at track 57 stops
            // the runs that start on tracks 52 to 57, and those near track 79 run off the end of
            // the disk.
            const d88::RunRequest run{{track, track / 2, track % 2, 1, 1}, 0x5F00, kStandardLayout};
            Bytes a(0x5F00), b(0x5F00);
            const d88::RunResult fromFile = reader->readRun(run, a);
            const d88::RunResult fromMemory = other.readRun(run, b);
            ASSERT_EQ(fromFile.done, fromMemory.done);
            EXPECT_EQ(fromFile.reason, fromMemory.reason);
            // The two buffers are compared only as far as the runs went; done was found equal just
            // above.
            a.resize(static_cast<std::size_t>(fromFile.done));
            b.resize(static_cast<std::size_t>(fromMemory.done));
            EXPECT_TRUE(sameBytes(a, b));
        }
    }
    // Absent tracks and short sectors ended several of the runs, yet none of that may leave an
    // error in the reader.
    EXPECT_FALSE(reader->error());
}

// A file of distinct bytes, larger than the file source's window.
Bytes windowPattern(std::size_t size) {
    Bytes bytes(size);
    // Without the part shifted by 8 the bytes would repeat every 256, and a read off by such a
    // step would go unnoticed. As it is, offset 0 holds 0 and offset 256 holds 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7) ^ (i >> 8));
    return bytes;
}

TEST_F(ReaderTest, FileSourceServesAnyReadThroughItsWindow) {
    // Three windows of 32 KiB are 98304 bytes, so the file is a little longer than that and the
    // read of 70000 bytes needs more than two.
    const Bytes bytes = windowPattern(100000);
    const std::string path = dir.file("window.bin");
    d88test::writeFile(path, bytes);
    std::error_code error;
    const std::unique_ptr<d88::FileSource> file = d88::openImageFile(path.c_str(), error);
    ASSERT_TRUE(file) << error.message();
    EXPECT_EQ(file->size(), 100000);
    struct Read {
        std::size_t offset, count;
    };
    // In this order: within the first window (32 KiB from offset 10), across
    // its end, back before it, over several windows at once, the file's last
    // bytes, and none at its end.
    const Read reads[] = {
        {10, 100}, {32770, 16}, {20, 10}, {5, 70000}, {99990, 10}, {100000, 0},
    };
    // The reads share one source, so each meets the window the one before it left. The first
    // window ends at 10 + 32768 = 32778, so the 16 bytes from 32770 take 8 from it and 8 from
    // beyond.
    for (const Read& r : reads) {
        SCOPED_TRACE(std::to_string(r.offset) + " + " + std::to_string(r.count));
        Bytes dest(r.count);
        // The read returns an error code, so false is success. That includes the read of no bytes
        // right at the end of the file.
        ASSERT_FALSE(file->read(static_cast<std::int64_t>(r.offset), dest));
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(r.offset);
        EXPECT_TRUE(sameBytes(dest, Bytes(from, from + static_cast<std::ptrdiff_t>(r.count))));
    }
}

TEST_F(ReaderTest, FileThatShrankIsAReadError) {
    const Bytes image = d88test::buildImage({standardDisk()});
    const std::string path = dir.file("shrinking.d88");
    d88test::writeFile(path, image);
    ASSERT_TRUE(openPath(path));
    ASSERT_TRUE(reader->selectDisk(0));
    ASSERT_EQ(readStandard(0, 1).size(), 256u);

    // Cut off after it was opened: what the file no longer holds cannot be
    // read, whether it lies partly or wholly past the new end.
    std::filesystem::resize_file(path, 40000);
    const std::error_code shortRead = d88::ImageError::ShortRead;
    // The 16 bytes at 35000 are still in the file, but the window filled from there would reach to
    // 67768, past the new end at 40000. At 50000 nothing is left at all.
    for (std::int64_t offset : {35000, 50000}) {
        Bytes dest(16);
        EXPECT_EQ(source->read(offset, dest), shortRead) << offset;
    }
    // The reader keeps the error and takes nothing for missing data.
    EXPECT_EQ(reader->findSector({79, 39, 1, 1, 1}).status, Lookup::ReadError);
    EXPECT_EQ(reader->error(), shortRead);
    // This sector read well before the file was cut and still lies within it. It is refused
    // because the reader keeps its first error.
    EXPECT_EQ(reader->findSector({0, 0, 0, 1, 1}).status, Lookup::ReadError);
}

TEST_F(ReaderTest, OnlyFilesAndBlockDevicesAreOpened) {
    struct Case {
        const char* what;
        std::string path;
        std::error_code error;
    };
    std::vector<Case> cases = {
        {"a missing file", dir.file("missing"), std::make_error_code(std::errc::no_such_file_or_directory)},
    };
#ifndef _WIN32
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading normally waits until a writer comes, and none does here. An open
    // that waited would hang the test and not fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a directory", dir.path().string(), std::make_error_code(std::errc::is_a_directory)});
    cases.push_back({"a FIFO with no writer", fifo, d88::ImageError::NotAFile});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        EXPECT_FALSE(d88::openImageFile(c.path.c_str(), error));
        // Two error codes are equal only if value and category both match. The expected ones for
        // the missing file and the directory are in the generic category, so an error with the
        // same number in the system category would fail here.
        EXPECT_EQ(error, c.error) << error.message();
    }
}

}  // namespace
