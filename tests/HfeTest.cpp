// d88conv's HFE files read back by the tests' own decoder: the header and
// track list as the format describes them, and on every track each sector's
// ID, data, marks and CRCs as the disk held them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "HfeDecoder.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::SectorSpec;

// The cases below fill this by position and its fields are all int, so swapping two fields would
// shift the numbers without a compile error.
struct Expected {
    int tracks, encoding, bitRate, rpm, writeAllowed;
    int s0Alt, s0Encoding;
    // At 500 kbit/s and 360 rpm a turn holds 10416 whole data bytes, hence 20832 bytes of cells;
    // at 250 kbit/s and 300 rpm it holds 6250, hence 12500.
    int sideBytes;  // bytes of cells a side holds: bit rate x 60 / rpm / 8, two cells a bit
};

class HfeTest : public ::testing::Test {
protected:
    Bytes convert(const DiskSpec& disk) {
        d88test::writeFile(dir.file("in.d88"), d88test::buildImage({disk}));
        // A test may convert several disks in one directory. With the last output gone, a run that
        // writes nothing makes readFile throw instead of handing back the previous disk's file.
        fs::remove(dir.file("out.hfe"));
        const d88test::Result result =
            d88test::runProgram(d88test::programPath(D88CONV_PATH), {"in.d88", "out.hfe"}, dir.path(), logs);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return d88test::readFile(dir.file("out.hfe"));
    }

    // Every track of the file decoded and held against the disk's sectors
    // in stored order; a status of 0xA0 or 0xB0 must read back as a wrong ID
    // or data CRC.
    void expectDisk(const Bytes& hfe, const DiskSpec& disk, const Expected& e) {
        const d88test::HfeHeader h = d88test::readHfeHeader(hfe);
        EXPECT_EQ(h.signature, "HXCPICFE");
        EXPECT_EQ(h.revision, 0);
        EXPECT_EQ(h.tracks, e.tracks);
        EXPECT_EQ(h.sides, 2);
        EXPECT_EQ(h.encoding, e.encoding);
        EXPECT_EQ(h.bitRate, e.bitRate);
        EXPECT_EQ(h.rpm, e.rpm);
        EXPECT_EQ(h.trackListBlock, 1);
        EXPECT_EQ(h.writeAllowed, e.writeAllowed);
        EXPECT_EQ(h.track0s0Alt, e.s0Alt);
        EXPECT_EQ(h.track0s0Encoding, e.s0Encoding);
        EXPECT_EQ(h.track0s1Alt, 0xFF);
        const std::vector<d88test::HfeTrackEntry> list = d88test::readHfeTrackList(hfe, h);
        // Fatal, because the loop indexes the list by cylinder.
        ASSERT_EQ(list.size(), static_cast<std::size_t>(e.tracks));
        // Block 0 is the header and block 1 the track list, so the first track starts at block 2.
        int block = 2;
        for (int c = 0; c < e.tracks; ++c) {
            SCOPED_TRACE("cylinder " + std::to_string(c));
            EXPECT_EQ(list[static_cast<std::size_t>(c)].block, block);
            EXPECT_EQ(list[static_cast<std::size_t>(c)].length, e.sideBytes * 2);
            // Both sides share a track's blocks, rounded up to whole 512-byte ones: 2 x 20832 =
            // 41664 bytes take 82 blocks, 2 x 12500 = 25000 take 49.
            block += (e.sideBytes * 2 + 511) / 512;
            for (int side = 0; side < 2; ++side) {
                SCOPED_TRACE("side " + std::to_string(side));
                // A flag of 0x00 switches the alternate encoding on and 0xFF leaves it off. It
                // applies to cylinder 0 alone, with one flag for each side.
                const bool alt = c == 0 && (side == 0 ? h.track0s0Alt : h.track0s1Alt) == 0x00;
                const int encoding = alt ? (side == 0 ? h.track0s0Encoding : h.track0s1Encoding) : h.encoding;
                const d88test::DecodedTrack track =
                    d88test::decodeTrack(d88test::sideCells(hfe, list[static_cast<std::size_t>(c)], side), encoding == 2);
                EXPECT_EQ(track.cells, static_cast<std::size_t>(e.sideBytes) * 8);
                const auto stored = disk.tracks.find(c * 2 + side);
                // A track the disk leaves out is expected to be blank: no index mark and no
                // sectors, but cells of full length. The empty vector is a named local so that the
                // reference below has something to bind to.
                const std::vector<SectorSpec> none;
                const std::vector<SectorSpec>& sectors = stored == disk.tracks.end() ? none : stored->second.sectors;
                EXPECT_EQ(track.indexMarks, sectors.empty() ? 0 : 1);
                // Fatal, since the loop reads track.sectors at the positions of the stored
                // sectors. Comparing by position is also what checks their order.
                ASSERT_EQ(track.sectors.size(), sectors.size());
                for (std::size_t i = 0; i < sectors.size(); ++i) {
                    const SectorSpec& s = sectors[i];
                    const d88test::DecodedSector& got = track.sectors[i];
                    SCOPED_TRACE("sector " + std::to_string(s.r));
                    EXPECT_EQ(got.c, s.c);
                    EXPECT_EQ(got.h, s.h);
                    EXPECT_EQ(got.r, s.r);
                    EXPECT_EQ(got.n, s.n);
                    // The two statuses are told apart: 0xA0 must spoil the ID CRC and leave the
                    // data CRC good, 0xB0 the other way round.
                    EXPECT_EQ(got.idCrcGood, s.status != 0xA0);
                    EXPECT_EQ(got.dataCrcGood, s.status != 0xB0);
                    EXPECT_EQ(got.deleted, s.deleted != 0);
                    EXPECT_TRUE(d88test::sameBytes(got.data, s.data));
                }
            }
        }
        // After the loop block is one past the last track, so the file must end exactly there: 77
        // tracks of 82 blocks give 2 + 6314 = 6316 blocks.
        EXPECT_EQ(hfe.size(), static_cast<std::size_t>(block) * 512);
    }

    d88test::TempDir dir, logs;
};

// A 2HD disk whose track 0 side 0 is FM, as many 2HD systems format it,
// with CRC errors, a deleted sector and sectors stored out of order.
TEST_F(HfeTest, A2hdDiskWithAnFmFirstTrackReadsBackSectorForSector) {
    DiskSpec disk = d88test::regularDisk(77, 26, 1, 0x20);
    disk.writeProtect = 0x10;
    // Size code, density and data change together: N 0 means 128 bytes, and expectDisk compares
    // both the code and the data with what is read back.
    for (SectorSpec& s : disk.tracks[0].sectors) {
        s.n = 0;
        s.density = 0x40;
        s.data.resize(128);
    }
    // Index 2 is sector 3, as regularDisk numbers from 1. Track 5 is cylinder 2 side 1, so the
    // faults also test the second side.
    disk.tracks[5].sectors[2].status = 0xA0;
    disk.tracks[5].sectors[3].status = 0xB0;
    disk.tracks[5].sectors[4].deleted = 0x10;
    // A bad data CRC on the FM track as well, as the ones above are all on an MFM track.
    disk.tracks[0].sectors[7].status = 0xB0;
    std::reverse(disk.tracks[9].sectors.begin(), disk.tracks[9].sectors.end());
    disk.tracks.erase(30);  // left blank
    // The write protection gives writeAllowed 0x00. The header's encoding stays MFM (0x00), and
    // side 0 of track 0 gets its own: flag 0x00, encoding 0x02.
    expectDisk(convert(disk), disk, {77, 0x00, 500, 360, 0x00, 0x00, 0x02, 20832});
}

TEST_F(HfeTest, RatesAndEncodingsFollowTheDisk) {
    struct Case {
        const char* what;
        DiskSpec disk;
        Expected expected;
    };
    DiskSpec fm = d88test::regularDisk(40, 16, 0, 0x00);
    // With FM on all tracks the header's own encoding becomes 0x02 and track 0 needs no alternate,
    // so both of its side 0 fields stay 0xFF.
    for (auto& [index, track] : fm.tracks) {
        for (SectorSpec& s : track.sectors) s.density = 0x40;
    }
    for (const Case& c : {Case{"FM throughout", fm, {40, 0x02, 250, 300, 0xFF, 0xFF, 0xFF, 12500}},
                          Case{"2DD 9 x 512", d88test::regularDisk(80, 9, 2, 0x10), {80, 0x00, 250, 300, 0xFF, 0xFF, 0xFF, 12500}},
                          Case{"1.44 MB at 300 rpm", d88test::regularDisk(80, 18, 2, 0x20),
                               {80, 0x00, 500, 300, 0xFF, 0xFF, 0xFF, 25000}}}) {
        SCOPED_TRACE(c.what);
        expectDisk(convert(c.disk), c.disk, c.expected);
    }
}

TEST_F(HfeTest, TracksAnHfeFileCannotHoldAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        DiskSpec disk;
        std::string err;
    };
    DiskSpec failed = d88test::regularDisk(40, 16, 1, 0x00);
    // Track 3 is cylinder 1 side 1 and index 4 is sector 5 with N 1, which the message gives as
    // 1/1/5/1.
    failed.tracks[3].sectors[4].status = 0x10;
    DiskSpec mixed = d88test::regularDisk(40, 16, 1, 0x00);
    mixed.tracks[2].sectors[1].density = 0x40;
    // In the first case the sector data alone is 26 x 256 = 6656 bytes, already more than the 6250
    // that a turn at 250 kbit/s and 300 rpm holds.
    for (const Case& c : {Case{"2HD tracks on a 2D disk", d88test::regularDisk(40, 26, 1, 0x00),
                               "d88conv: in.d88: disk 0 track 0 takes at least 8622 bytes and a revolution holds 6250: "
                               "an HFE file cannot hold it\n"},
                          Case{"a controller error", failed,
                               "d88conv: in.d88: disk 0 track 3 sector 1/1/5/1 has controller error status 0x10: an "
                               "HFE file cannot hold it\n"},
                          Case{"FM and MFM in a track", mixed,
                               "d88conv: in.d88: disk 0 track 2 holds FM and MFM sectors: an HFE file cannot hold it\n"}}) {
        SCOPED_TRACE(c.what);
        d88test::writeFile(dir.file("in.d88"), d88test::buildImage({c.disk}));
        const d88test::Result result =
            d88test::runProgram(d88test::programPath(D88CONV_PATH), {"in.d88", "out.hfe"}, dir.path(), logs);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        // A refusal must leave no output behind. The file is not removed between cases, so one
        // left by an earlier case would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir.file("out.hfe")));
    }
}

}  // namespace
