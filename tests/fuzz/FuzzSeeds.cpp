// Writes the fuzzers' seed images into a directory: a standard disk, one with
// its sectors out of order, several disks in one file, a truncated one, and
// a header alone.
#include <cstdio>
#include <exception>
#include <string>

#include "ImageBuilder.h"

using namespace d88test;

namespace {

// A disk of the given tracks only, each with sectors 1..count of size bytes.
DiskSpec smallDisk(const std::string& name, std::initializer_list<int> tracks, int count, int size) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (int t : tracks) {
        for (int r = 1; r <= count; ++r) {
            SectorSpec s;
            s.c = static_cast<unsigned char>(t / 2);
            s.h = static_cast<unsigned char>(t % 2);
            s.r = static_cast<unsigned char>(r);
            s.data = sectorPattern(t, r, size);
            disk.tracks[t].sectors.push_back(s);
        }
    }
    return disk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "d88-fuzz-seeds");
        return 1;
    }
    const std::string dir = argv[1];
    try {
        writeFile(dir + "/standard.d88", buildImage({standardDisk()}));

        DiskSpec scrambled = smallDisk("SCRAMBLED", {0, 1, 2, 3, 4, 5, 39, 40, 41}, 16, 256);
        scrambleSectors(scrambled);
        writeFile(dir + "/scrambled.d88", buildImage({scrambled}));

        writeFile(dir + "/several.d88", buildImage({smallDisk("ONE", {0, 1}, 4, 32), smallDisk("TWO", {40, 57}, 16, 16),
                                                    smallDisk("THREE", {73}, 8, 64)}));

        const Bytes whole = buildImage({smallDisk("TRUNCATED", {0, 1, 2, 3}, 16, 256)});
        writeFile(dir + "/truncated.d88", Bytes(whole.begin(), whole.begin() + 0x2B0 + 2 * 4352 + 1000));

        writeFile(dir + "/header.d88", buildImage({DiskSpec{}}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
