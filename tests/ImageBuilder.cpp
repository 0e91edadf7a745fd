/*
 * Turns descriptions of disks into D88 image bytes for the tests, and computes the contents
 * expected back. standardDisk and regularDisk fill a DiskSpec with patterned sectors, which a test
 * may alter before buildDisk lays out header, track entries and sectors and buildImage joins the
 * disks. rawImage and expectedRun take their bytes from the same DiskSpec, without going through
 * the image format. The override fields let a test record counts, sizes and offsets that disagree
 * with the data.
 */
#include "ImageBuilder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace d88test {
namespace {

// Track entries of 4 bytes start at 0x20, so 0x2B0 leaves room for 164 of them and 0x2A0 for 160.
constexpr std::size_t kHeaderSize = 0x2B0;
constexpr std::size_t kShortHeaderSize = 0x2A0;
constexpr std::size_t kSectorHeaderSize = 16;

void put16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<unsigned char>(value);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Little endian: 0x12345678 is stored as 78 56 34 12. The four bytes must already exist in out.
void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

}  // namespace

const SectorSpec* DiskSpec::sector(int track, int r) const {
    const auto found = tracks.find(track);
    if (found == tracks.end()) return nullptr;
    for (const SectorSpec& s : found->second.sectors) {
        // Matched by ID, not by position, so shuffled sectors are still found. The first match
        // wins, and a sector whose ID was altered or whose N is not 1 counts as absent.
        if (s.c == track / 2 && s.h == track % 2 && s.r == r && s.n == 1) return &s;
    }
    return nullptr;
}

// Follows 256-byte sectors, 16 to a track: 300 bytes from track 0 sector 16 are its 256 bytes and
// then 44 from track 1 sector 1. A missing or too short sector ends the run, so the result can be
// shorter than length.
Bytes DiskSpec::expectedRun(int track, int r, int length) const {
    Bytes out;
    while (static_cast<int>(out.size()) < length) {
        const std::size_t want = std::min<std::size_t>(256, static_cast<std::size_t>(length) - out.size());
        const SectorSpec* s = sector(track, r);
        if (s == nullptr || s->data.size() < want) break;
        out.insert(out.end(), s->data.begin(), s->data.begin() + static_cast<std::ptrdiff_t>(want));
        if (r == 16) {
            ++track;
            r = 1;
        } else {
            ++r;
        }
    }
    return out;
}

Bytes sectorPattern(int track, int r, int size) {
    Bytes data(static_cast<std::size_t>(size));
    // Seeded from track and sector alone, so the same bytes can be made again at any time.
    std::uint32_t state = static_cast<std::uint32_t>(track * 97 + r * 13 + 1);
    for (auto& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    // The first two bytes name the sector, which shows in a failed comparison where the data came
    // from.
    if (size >= 2) {
        data[0] = static_cast<unsigned char>(track);
        data[1] = static_cast<unsigned char>(r);
    }
    return data;
}

DiskSpec standardDisk(const std::string& name) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (int t = 0; t < 80; ++t) {
        TrackSpec& track = disk.tracks[t];
        for (int r = 1; r <= 16; ++r) {
            SectorSpec s;
            s.c = static_cast<unsigned char>(t / 2);
            s.h = static_cast<unsigned char>(t % 2);
            s.r = static_cast<unsigned char>(r);
            s.n = 1;
            s.data = sectorPattern(t, r);
            track.sectors.push_back(s);
        }
    }
    return disk;
}

DiskSpec regularDisk(int cylinders, int sectors, int n, unsigned char mediaType, const std::string& name) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    disk.mediaType = mediaType;
    for (int t = 0; t < cylinders * 2; ++t) {
        for (int r = 1; r <= sectors; ++r) {
            SectorSpec s;
            s.c = static_cast<unsigned char>(t / 2);
            s.h = static_cast<unsigned char>(t % 2);
            s.r = static_cast<unsigned char>(r);
            s.n = static_cast<unsigned char>(n);
            // N doubles the size from 128: 0 gives 128 bytes, 1 gives 256 and 2 gives 512.
            s.data = sectorPattern(t, r, 128 << n);
            disk.tracks[t].sectors.push_back(s);
        }
    }
    return disk;
}

Bytes rawImage(const DiskSpec& disk) {
    Bytes out;
    for (const auto& [index, track] : disk.tracks) {
        std::map<int, const SectorSpec*> byNumber;
        // The map sorts the sectors by number, whatever their stored order. emplace keeps the
        // first of two with the same number.
        for (const SectorSpec& s : track.sectors) byNumber.emplace(s.r, &s);
        for (const auto& [r, sector] : byNumber) out.insert(out.end(), sector->data.begin(), sector->data.end());
    }
    return out;
}

void scrambleSectors(DiskSpec& disk) {
    for (auto& [index, track] : disk.tracks) {
        auto& sectors = track.sectors;
        std::reverse(sectors.begin(), sectors.end());
        // Sectors 1 2 3 4 are reversed to 4 3 2 1 and swapped in pairs to 3 4 1 2. With an odd
        // count the last stays put; a track of two ends up as it began.
        for (std::size_t i = 0; i + 1 < sectors.size(); i += 2) std::swap(sectors[i], sectors[i + 1]);
    }
}

Bytes buildDisk(const DiskSpec& disk) {
    if (disk.name.size() > 17) throw std::invalid_argument("disk name longer than 17 bytes");
    if (disk.reserved.size() > 9) throw std::invalid_argument("more than 9 reserved bytes");
    if (disk.headerSize != kHeaderSize && disk.headerSize != kShortHeaderSize) throw std::invalid_argument("header of 688 or 672 bytes");
    // The zero fill leaves the entry of each absent track at 0.
    Bytes out(disk.headerSize, 0);
    std::copy(disk.name.begin(), disk.name.end(), out.begin());
    std::copy(disk.reserved.begin(), disk.reserved.end(), out.begin() + 0x11);
    out[0x1A] = disk.writeProtect;
    out[0x1B] = disk.mediaType;
    for (const auto& [index, track] : disk.tracks) {
        if (0x20 + 4 * static_cast<std::size_t>(index) >= disk.headerSize) throw std::invalid_argument("track past the header's entries");
        // Must come before the sectors are appended, while out's size is still the track's offset
        // from the start of this disk.
        put32(out, 0x20 + 4 * static_cast<std::size_t>(index), static_cast<std::uint32_t>(out.size()));
        for (const SectorSpec& s : track.sectors) {
            const std::size_t at = out.size();
            out.resize(at + kSectorHeaderSize, 0);
            out[at] = s.c;
            out[at + 1] = s.h;
            out[at + 2] = s.r;
            out[at + 3] = s.n;
            out[at + 6] = s.density;
            out[at + 7] = s.deleted;
            out[at + 8] = s.status;
            // Each sector header repeats the track's sector count.
            put16(out, at + 4, s.countField.value_or(static_cast<std::uint16_t>(track.sectors.size())));
            put16(out, at + 0x0E, s.sizeField.value_or(static_cast<std::uint16_t>(s.data.size())));
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
    }
    // Comes after the loop so that it replaces the offsets computed there; the sector bytes stay
    // where they are.
    for (const auto& [index, entry] : disk.trackEntryOverride) put32(out, 0x20 + 4 * static_cast<std::size_t>(index), entry);
    // Written last, when out has its final length.
    put32(out, 0x1C, disk.sizeOverride.value_or(static_cast<std::uint32_t>(out.size())));
    return out;
}

Bytes buildImage(const std::vector<DiskSpec>& disks) {
    Bytes out;
    for (const DiskSpec& disk : disks) {
        // Offsets count from each disk's own header, so the disks can be joined without adjusting
        // them.
        const Bytes one = buildDisk(disk);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush brings out errors that buffering would hide, and it also fails if the file could
    // not be opened.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator takes the bytes as they are, where istream_iterator would skip
    // whitespace.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace d88test
