// What a disk fits: each reason a raw image, an HFE file or a drive refuses
// a disk for, on a disk bent in one way, and how the text and the JSON say it.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "ImageBuilder.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MediaText.h"
#include "MemorySource.h"
#include "ReportWords.h"
#include "TextReport.h"

namespace {

using d88test::Bytes;
using d88test::DiskSpec;
using d88test::SectorSpec;
using d88test::regularDisk;

// Builds the disks into one D88 byte image and reads it back through the real reader, so a bent
// disk is judged as a file would be. The bytes are declared before the source and the reader, and
// so are destroyed after them. The report is returned by value and used after all three are gone,
// so it must not point into them.
d88::ImageReport reportOf(const std::vector<DiskSpec>& disks) {
    const Bytes image = d88test::buildImage(disks);
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    return d88::reportImage(reader, "fit.d88");
}

// Puts both outcomes into one string, so that a row of the table can hold either "fits" or the
// full refusal. The reason text is asked for only when the target refuses.
std::string verdict(const d88::TargetFit& fit) {
    return fit.fits() ? "fits" : d88::fitReasonText(fit);
}

TEST(MediaFit, EachReasonIsFoundForTheTargetsItConcerns) {
    // One way to bend a disk and what each of the three targets says of it. The disks are a
    // function, so each case builds its own when its turn comes and no bend carries over to the
    // next.
    struct Case {
        const char* what;
        std::function<std::vector<DiskSpec>()> disks;
        std::string raw, hfe, drive;  // each target's words, "fits" when it fits
    };
    // The base disk: 40 cylinders, 16 sectors a track, size code 1 (128 << 1 = 256 bytes), media
    // byte 0x00. The expected texts name a sector by C/H/R/N. Track t is cylinder t / 2, head t %
    // 2, and sector index i has R = i + 1, so sectors[0] of tracks[9] reads 4/1/1/1.
    const auto twoD = [] { return regularDisk(40, 16, 1, 0x00); };
    // Wraps a change to the base disk as a case's builder. The inner lambda captures by copy
    // because it is called from the table, long after the bend parameter it uses has ended.
    const auto bent = [&](std::function<void(DiskSpec&)> bend) {
        return [=] {
            DiskSpec disk = twoD();
            bend(disk);
            return std::vector<DiskSpec>{disk};
        };
    };
    // The texts are compared whole, so a change of wording in the reasons has to be made here too.
    // The targets part ways on purpose: HFE takes status 0xA0 and 0xB0 but not 0x10, and only raw
    // needs regular tracks. The 6250 bytes of a revolution are 250 kbit/s at 300 rpm: 250000 / 5 /
    // 8. Data alone, 26 x 256 = 6656 bytes, already exceeds that.
    const std::vector<Case> cases = {
        {"a regular 2D disk", bent([](DiskSpec&) {}), "fits", "fits", "fits"},
        {"a controller error", bent([](DiskSpec& d) { d.tracks[4].sectors[2].status = 0x10; }),
         "track 4 sector 2/0/3/1 has controller error status 0x10",
         "track 4 sector 2/0/3/1 has controller error status 0x10",
         "track 4 sector 2/0/3/1 has controller error status 0x10"},
        {"a data CRC error, which HFE holds", bent([](DiskSpec& d) { d.tracks[4].sectors[2].status = 0xB0; }),
         "track 4 sector 2/0/3/1 has controller error status 0xB0", "fits",
         "track 4 sector 2/0/3/1 has controller error status 0xB0"},
        {"a controller error comes before deleted data", bent([](DiskSpec& d) {
             // The deleted sector sits on the earlier track 2, yet track 9 is expected in the
             // answer. This pins that the kind of reason ranks before the track order; a check
             // that stopped at the first bad track would name track 2.
             d.tracks[2].sectors[0].deleted = 0x10;
             d.tracks[9].sectors[0].status = 0xA0;
         }),
         "track 9 sector 4/1/1/1 has controller error status 0xA0", "fits",
         "track 9 sector 4/1/1/1 has controller error status 0xA0"},
        {"deleted data", bent([](DiskSpec& d) { d.tracks[2].sectors[0].deleted = 0x10; }),
         "track 2 sector 1/0/1/1 is marked deleted", "fits", "track 2 sector 1/0/1/1 is marked deleted"},
        {"FM and MFM in one track", bent([](DiskSpec& d) { d.tracks[3].sectors[5].density = 0x40; }),
         "track 3 holds FM and MFM sectors", "track 3 holds FM and MFM sectors", "track 3 holds FM and MFM sectors"},
        {"a short sector", bent([](DiskSpec& d) { d.tracks[6].sectors[1].data.resize(100); }),
         "track 6 sector 3/0/2/1 holds 100 data bytes where its size code gives 256",
         "track 6 sector 3/0/2/1 holds 100 data bytes where its size code gives 256",
         "track 6 sector 3/0/2/1 holds 100 data bytes where its size code gives 256"},
        {"a repeated ID", bent([](DiskSpec& d) { d.tracks[5].sectors[7].r = 7; }),
         "track 5 holds sector 2/1/7/1 more than once", "fits", "track 5 holds sector 2/1/7/1 more than once"},
        {"2HD tracks on a 2D disk",
         [] { return std::vector<DiskSpec>{regularDisk(40, 26, 1, 0x00)}; }, "fits",
         "track 0 takes at least 8622 bytes and a revolution holds 6250",
         "track 0 takes at least 8622 bytes and a revolution holds 6250"},
        {"a 2D media byte on 80 cylinders", [] { return std::vector<DiskSpec>{regularDisk(80, 16, 1, 0x00)}; }, "fits",
         "fits", "has a 2D media type on 80 cylinders"},
        {"a 2DD media byte on 40 cylinders", [] { return std::vector<DiskSpec>{regularDisk(40, 16, 1, 0x10)}; }, "fits",
         "fits", "has a 2DD media type on 40 cylinders"},
        {"a second disk", [&] { return std::vector<DiskSpec>{twoD(), twoD()}; }, "fits", "fits",
         "is one of 2 disks in the file, and a flux tool takes one"},
        {"uneven tracks", bent([](DiskSpec& d) {
             // Size code and data length change together, 128 << 2 = 512. Changing the code alone
             // would leave 256 bytes under a code that gives 512, and the case would meet the
             // short sector reason instead of the uneven one.
             d.tracks[1].sectors.resize(8);
             for (SectorSpec& s : d.tracks[1].sectors) {
                 s.n = 2;
                 s.data.resize(512);
             }
         }),
         "track 0 holds 16 sectors of 256 bytes and track 1 8 of 512", "fits", "fits"},
        {"a track missing", bent([](DiskSpec& d) { d.tracks.erase(7); }), "track 7 holds no sector", "fits", "fits"},
        {"a track of two sizes", bent([](DiskSpec& d) {
             // Only one of the 16 sectors grows, so the track disagrees with itself rather than
             // with track 0, which gives a different text from the uneven case above.
             d.tracks[8].sectors[0].n = 2;
             d.tracks[8].sectors[0].data.resize(512);
         }),
         "track 8 holds sectors of more than one size", "fits", "fits"},
        {"a sector numbered past the track", bent([](DiskSpec& d) { d.tracks[10].sectors[15].r = 17; }),
         "track 10 does not hold sectors 1 to 16 once each", "fits", "fits"},
        {"an ID off its track", bent([](DiskSpec& d) { d.tracks[11].sectors[3].c = 9; }),
         "track 11 holds sector 9/1/4/1, off its track (C 5 H 1)", "fits", "fits"},
        {"a track of another density", [] {
             // Size code 0 gives sectors of 128 bytes. FM holds half of what MFM does in a
             // revolution, 3125 bytes here, so 16 x 128 = 2048 bytes of data leave room where 16 x
             // 256 = 4096 would not, and HFE can still fit.
             DiskSpec d = regularDisk(40, 16, 0, 0x00);
             // Every sector of the track turns FM; changing only some would give the mixed FM and
             // MFM reason, which all three targets refuse.
             for (SectorSpec& s : d.tracks[12].sectors) s.density = 0x40;
             return std::vector<DiskSpec>{d};
         },
         "track 0 is MFM and track 12 FM", "fits", "fits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88::ImageReport report = reportOf(c.disks());
        // Guards the index below. A failed ASSERT leaves the whole test, so the later cases would
        // not run.
        ASSERT_FALSE(report.disks.empty());
        // Only the first disk is judged, also in the case with two disks.
        const d88::MediaReport& media = report.disks[0].media;
        EXPECT_EQ(verdict(media.raw), c.raw);
        EXPECT_EQ(verdict(media.hfe), c.hfe);
        EXPECT_EQ(verdict(media.drive), c.drive);
        // Geometry goes with regularity: it must be there when raw fits and absent when raw
        // refuses for irregular tracks. For the other raw refusals, such as a controller error,
        // nothing is asked of it.
        if (c.raw == "fits") {
            EXPECT_TRUE(media.geometry);
        }
        if (media.raw.reason == d88::FitReason::NotRegular) {
            EXPECT_FALSE(media.geometry);
        }
    }
}

// The class follows the media byte, the rate the class and what the tracks
// need: a 1.44 MB track does not fit a 360 rpm revolution.
TEST(MediaFit, ClassAndRateFollowTheMediaByteAndTheTracks) {
    struct Case {
        int cylinders, sectors, n;
        unsigned char mediaType;
        const char* mediaClass;
        int kbit, rpm;
    };
    // The last two rows share media byte 0x30, so only their tracks can set the rate: 9 x 512 =
    // 4608 bytes go into the 6250 of 250 kbit/s, 18 x 512 = 9216 do not. At 500 kbit/s a
    // revolution holds about 10416 bytes at 360 rpm and 12500 at 300. With 18 sectors the former
    // leaves some 66 bytes a sector for marks and gaps, hence 300 rpm; 15 sectors stay at 360.
    for (const Case& c : {Case{40, 16, 1, 0x00, "2d", 250, 300}, Case{80, 9, 2, 0x10, "2dd", 250, 300},
                          Case{77, 8, 3, 0x20, "2hd", 500, 360}, Case{77, 26, 1, 0x20, "2hd", 500, 360},
                          Case{80, 15, 2, 0x20, "2hd", 500, 360}, Case{80, 18, 2, 0x20, "2hd", 500, 300},
                          Case{80, 18, 2, 0x30, "other", 500, 300}, Case{80, 9, 2, 0x30, "other", 250, 300}}) {
        SCOPED_TRACE(std::to_string(c.cylinders) + "x" + std::to_string(c.sectors) + "x" + std::to_string(128 << c.n));
        // Copied out by value, since the report is a temporary that ends with this statement and a
        // reference into its disks would dangle.
        const d88::MediaReport media = reportOf({regularDisk(c.cylinders, c.sectors, c.n, c.mediaType)}).disks[0].media;
        EXPECT_STREQ(d88::mediaClassCode(media.mediaClass), c.mediaClass);
        EXPECT_EQ(media.rate.kbitPerSecond, c.kbit);
        EXPECT_EQ(media.rate.rpm, c.rpm);
        EXPECT_TRUE(media.hfe.fits());
        // Has to be an ASSERT, as the lines after it dereference the geometry.
        ASSERT_TRUE(media.geometry);
        EXPECT_EQ(media.geometry->cylinders, c.cylinders);
        EXPECT_EQ(media.geometry->sectors, c.sectors);
        EXPECT_EQ(media.geometry->sectorSize, 128 << c.n);
    }
}

TEST(MediaFit, TextAndJsonSayTheSameOfEachTarget) {
    DiskSpec disk = regularDisk(77, 26, 1, 0x20);
    // Makes track 0 FM with 128-byte sectors while the other tracks keep 256. Size code, density
    // and data length change together in each sector, so the track is sound in itself and only
    // differs from track 1.
    for (SectorSpec& s : disk.tracks[0].sectors) {
        s.n = 0;
        s.density = 0x40;
        s.data.resize(128);
    }
    const d88::ImageReport report = reportOf({disk, regularDisk(77, 8, 3, 0x20)});
    const std::string text = d88::renderText(report);
    // The line breaks at both ends pin the whole line, so nothing may come before or after it.
    // With no geometry the class stands alone, where disk 1 below adds its 77 x 2 x 8 x 1024. Both
    // disks get the drive refusal, the first one included.
    EXPECT_NE(text.find("\ndisk 0 media: 2HD; raw does not: track 0 holds 26 sectors of 128 bytes and track 1 26 of "
                        "256; hfe fits (500 kbit/s, 360 rpm); drive does not: is one of 2 disks in the file, and a "
                        "flux tool takes one\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\ndisk 1 media: 2HD, 77 x 2 x 8 x 1024; raw fits; hfe fits (500 kbit/s, 360 rpm); drive "
                        "does not: is one of 2 disks in the file, and a flux tool takes one\n"),
              std::string::npos)
        << text;
    // Parsing throws on malformed output, which fails the test before any value is looked at.
    const nlohmann::json doc = nlohmann::json::parse(d88::renderJson({report}, nullptr));
    EXPECT_EQ(doc["format_version"], 1);
    const nlohmann::json& media = doc["images"][0]["disks"][0]["media"];
    EXPECT_EQ(media["class"], "2hd");
    EXPECT_TRUE(media["geometry"].is_null());
    EXPECT_EQ(media["bit_rate"], 500);
    EXPECT_EQ(media["rpm"], 360);
    // Compared as parsed values: the order of keys does not matter, but a missing or extra key
    // fails. So "detail" belongs to the irregular refusal alone here, and "track" is null where
    // the reason concerns no track. Track 1 is named as the one that differs from track 0.
    EXPECT_EQ(media["raw"], nlohmann::json::parse(R"({"fits":false,"reason":"not_regular","detail":"uneven","track":1})"));
    EXPECT_EQ(media["hfe"], nlohmann::json::parse(R"({"fits":true,"reason":null,"track":null})"));
    EXPECT_EQ(media["drive"], nlohmann::json::parse(R"({"fits":false,"reason":"second_disk","track":null})"));
    const nlohmann::json& geometry = doc["images"][0]["disks"][1]["media"]["geometry"];
    EXPECT_EQ(geometry, nlohmann::json::parse(
                            R"({"cylinders":77,"heads":2,"sectors_per_track":8,"sector_size":1024,"fm":false})"));
}

}  // namespace
