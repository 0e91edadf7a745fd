// Writes a damaged image for the page's tests: cuts of every outcome from a
// first disk with an absent track, a short sector and a missing one, out of
// order and repeated sectors, and a second disk cut off before its end.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "ImageBuilder.h"

using d88test::DiskSpec;
using d88test::SectorSpec;

namespace {

d88test::Bytes damagedImage() {
    DiskSpec disk = d88test::standardDisk("DAMAGED");
    d88test::scrambleSectors(disk);
    // MA001, MA002 and MB006 start on track 57: not written.
    disk.tracks.erase(57);
    // PROG comes back short at track 3 sector 5, which holds 100 bytes.
    for (SectorSpec& s : disk.tracks[3].sectors) {
        if (s.r == 5) s.data.resize(100);
    }
    // MB007 comes back short at track 73 sector 4, which is not there.
    auto& sectors73 = disk.tracks[73].sectors;
    sectors73.erase(std::remove_if(sectors73.begin(), sectors73.end(), [](const SectorSpec& s) { return s.r == 4; }),
                    sectors73.end());
    // Track 10 holds sector 3 twice and no sector 7.
    for (SectorSpec& s : disk.tracks[10].sectors) {
        if (s.r == 7) s.r = 3;
    }
    DiskSpec second = d88test::standardDisk("SECOND");
    second.mediaType = 0x10;
    d88test::Bytes image = d88test::buildImage({disk, second});
    // The second disk loses its last tracks.
    image.resize(image.size() - 20000);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "d88-damaged-image");
        return 1;
    }
    try {
        d88test::writeFile(argv[1], damagedImage());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-damaged-image: %s\n", e.what());
        return 1;
    }
    return 0;
}
