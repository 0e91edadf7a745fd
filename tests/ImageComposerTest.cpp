// The composer of D88 images against the test builder, which lays out the
// same description by its own code: every expected byte is the builder's.
#include <gtest/gtest.h>

#include "ByteCompare.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "ImageComposer.h"

namespace {

using d88test::Bytes;

// One sector described to both: the composer's and the builder's.
struct BothSector {
    d88::NewSector ours;
    d88test::SectorSpec theirs;
};

BothSector sector(int c, int h, int r, int n, Bytes data, unsigned char density = 0, unsigned char deleted = 0,
                  unsigned char status = 0) {
    BothSector s;
    s.ours.c = s.theirs.c = static_cast<unsigned char>(c);
    s.ours.h = s.theirs.h = static_cast<unsigned char>(h);
    s.ours.r = s.theirs.r = static_cast<unsigned char>(r);
    s.ours.n = s.theirs.n = static_cast<unsigned char>(n);
    s.ours.density = s.theirs.density = density;
    s.ours.deleted = s.theirs.deleted = deleted;
    s.ours.status = s.theirs.status = status;
    s.ours.data = s.theirs.data = std::move(data);
    return s;
}

struct BothDisk {
    d88::NewDisk ours;
    d88test::DiskSpec theirs;
};

BothDisk disk(const std::string& name, bool writeProtected, unsigned char media,
              const std::map<int, std::vector<BothSector>>& tracks) {
    BothDisk d;
    d.ours.name.assign(name.begin(), name.end());
    d.theirs.name = d.ours.name;
    d.ours.writeProtected = writeProtected;
    d.theirs.writeProtect = writeProtected ? 0x10 : 0x00;
    d.ours.mediaType = d.theirs.mediaType = media;
    for (const auto& [index, sectors] : tracks) {
        if (d.ours.tracks.size() <= static_cast<std::size_t>(index)) d.ours.tracks.resize(static_cast<std::size_t>(index) + 1);
        for (const BothSector& s : sectors) {
            d.ours.tracks[static_cast<std::size_t>(index)].sectors.push_back(s.ours);
            d.theirs.tracks[index].sectors.push_back(s.theirs);
        }
    }
    return d;
}

// Every field of the layout: the name at its longest, the write-protect
// byte, the media type, tracks absent between present ones, sectors stored
// out of order, of several sizes, with flags, with less data than their
// size code says; a second disk after the first, and one of no tracks.
TEST(ImageComposer, LaysOutDisksAsTheBuilderDoes) {
    const BothDisk first = disk("SIXTEEN-BYTES-16", true, 0x20,
                                {{0,
                                  {sector(0, 0, 3, 1, d88test::sectorPattern(0, 3)),
                                   sector(0, 0, 1, 1, d88test::sectorPattern(0, 1), 0x40),
                                   sector(0, 0, 2, 1, d88test::sectorPattern(0, 2), 0x00, 0x10, 0xB0)}},
                                 {3, {sector(1, 1, 1, 3, d88test::sectorPattern(3, 1, 1024))}},
                                 {5, {sector(2, 1, 9, 2, d88test::sectorPattern(5, 9, 100), 0x00, 0x00, 0xA0)}}});
    const BothDisk second = disk("", false, 0x10, {{1, {sector(0, 1, 1, 0, d88test::sectorPattern(1, 1, 128))}}});
    const BothDisk bare = disk("HEADER", false, 0x00, {});
    struct Case {
        const char* label;
        std::vector<const BothDisk*> disks;
    };
    const Case cases[] = {
        {"one disk", {&first}},
        {"two disks end to end", {&first, &second}},
        {"a disk of no tracks between others", {&second, &bare, &first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<d88::NewDisk> ours;
        std::vector<d88test::DiskSpec> theirs;
        for (const BothDisk* d : c.disks) {
            ours.push_back(d->ours);
            theirs.push_back(d->theirs);
        }
        Bytes image;
        ASSERT_EQ(d88::composeImage(ours, image), d88::ComposeStatus::Made);
        EXPECT_TRUE(d88test::sameBytes(image, d88test::buildImage(theirs)));
    }
}

// Sectors in logical order become tracks of rising sector numbers, as the
// builder's logical disks lay them out.
TEST(ImageComposer, UniformTracksTakeSectorsInLogicalOrder) {
    const d88test::FsGeometry shapes[] = {{40, 2, 16, 256}, {77, 2, 8, 1024}, {80, 1, 9, 512}};
    for (const d88test::FsGeometry& g : shapes) {
        SCOPED_TRACE(g.sectors);
        d88test::LogicalDisk logical(g, 0x00);
        std::vector<Bytes> sectors;
        for (int l = 0; l < logical.count(); ++l) {
            logical.sector(l) = d88test::sectorPattern(logical.trackOf(l), logical.recordOf(l), g.sectorSize);
            sectors.push_back(logical.sector(l));
        }
        int n = 0;
        while ((128 << n) < g.sectorSize) ++n;
        d88::NewDisk ours;
        ours.name = {'L'};
        ours.tracks = d88::uniformTracks({g.cylinders, g.heads, g.sectors, n}, sectors);
        Bytes image;
        ASSERT_EQ(d88::composeImage({ours}, image), d88::ComposeStatus::Made);
        EXPECT_TRUE(d88test::sameBytes(image, d88test::buildImage({logical.toDisk("L")})));
    }
}

// What the layout cannot say is refused, and nothing is made.
TEST(ImageComposer, RefusesWhatTheLayoutCannotHold) {
    d88::NewDisk longName;
    longName.name.assign(17, 'N');
    d88::NewDisk manyTracks;
    manyTracks.tracks.resize(165);
    d88::NewDisk bigSector;
    bigSector.tracks.resize(1);
    bigSector.tracks[0].sectors.resize(1);
    bigSector.tracks[0].sectors[0].data.assign(65536, 0);
    struct Case {
        const char* label;
        const d88::NewDisk* disk;
        d88::ComposeStatus status;
    };
    const Case cases[] = {
        {"a name of 17 bytes", &longName, d88::ComposeStatus::NameTooLong},
        {"165 tracks", &manyTracks, d88::ComposeStatus::TooManyTracks},
        {"65,536 bytes of data", &bigSector, d88::ComposeStatus::SectorTooLarge},
    };
    const d88::NewDisk fine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes image = {1, 2, 3};
        EXPECT_EQ(d88::composeImage({fine, *c.disk}, image), c.status);
        EXPECT_TRUE(image.empty());
    }
}

}  // namespace
