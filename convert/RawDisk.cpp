/*
 * Works out the geometry of a headerless sector image and wraps its data as a single D88 disk. The
 * geometry comes either from text such as "80x2x9x512" or from a lookup of the image's size in a
 * fixed table. That lookup also settles the media class, with a rule of thumb for geometries the
 * table lacks. The chosen geometry then drives the composing step, which slices the raw bytes in
 * cylinder, head, sector order and leaves the D88 layout to composeImage.
 */
#include "RawDisk.h"

#include <cstdio>

#include "ImageComposer.h"

namespace d88 {
namespace {

struct TableRow {
    RawGeometry geometry;
    MediaClass media;
};

// The raw images other tools write, by size; 327,680 and 655,360 bytes
// each hold two geometries.
constexpr TableRow kTable[] = {
    {{40, 2, 16, 256}, MediaClass::TwoD},  {{40, 2, 8, 512}, MediaClass::TwoD},
    {{80, 2, 16, 256}, MediaClass::TwoDD}, {{80, 2, 8, 512}, MediaClass::TwoDD},
    {{80, 2, 9, 512}, MediaClass::TwoDD},  {{77, 2, 26, 256}, MediaClass::TwoHD},
    {{80, 2, 15, 512}, MediaClass::TwoHD}, {{77, 2, 8, 1024}, MediaClass::TwoHD},
    {{80, 2, 18, 512}, MediaClass::TwoHD},
};

// The most cylinders a track table of 164 entries holds on two heads.
constexpr int kMostCylinders = 82;

// A disk of another geometry: 2D up to a 2D drive's cylinders, beyond them
// 2DD while a track holds what a 2DD track of 16 sectors of 256 or 10 of 512
// does, 2HD past that.
MediaClass classOf(const RawGeometry& g) {
    // Past 42 cylinders the bytes per track decide: 10 sectors of 512 make 5120 and are 2DD, 11
    // make 5632 and are 2HD.
    if (g.cylinders <= 42) return MediaClass::TwoD;
    return g.sectors * g.sectorSize <= 5120 ? MediaClass::TwoDD : MediaClass::TwoHD;
}

// Reads digits from at and leaves at on the character after them. Fails when there is no digit or
// when something other than 'x' or the end follows.
bool readNumber(const std::string& text, std::size_t& at, int& value) {
    const std::size_t start = at;
    value = 0;
    // Six digits at most keep value within an int; a seventh stops the loop and then fails the
    // test below, being neither 'x' nor the end.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at > start && (at == text.size() || text[at] == 'x');
}

std::string withCommas(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1261568 becomes
        // 1,261,568.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::optional<RawGeometry> parseRawGeometry(const std::string& text) {
    int values[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // Each number but the first needs an 'x' before it, which at++ consumes; "40x2x16" fails
        // here on the fourth number.
        if (i > 0 && (at >= text.size() || text[at++] != 'x')) return std::nullopt;
        if (!readNumber(text, at, values[i])) return std::nullopt;
    }
    // readNumber accepts a following 'x', so "40x2x16x256x" passes the loop and is turned away
    // here.
    if (at != text.size()) return std::nullopt;
    const RawGeometry g{values[0], values[1], values[2], values[3]};
    bool sizeOk = false;
    // The size must equal one of 128, 256 and so on up to 32768; composeRawDisk relies on this to
    // find an exact size code.
    for (int n = 0; n <= 8; ++n) sizeOk = sizeOk || g.sectorSize == 128 << n;
    if (g.cylinders < 1 || g.cylinders > kMostCylinders || g.heads < 1 || g.heads > 2 || g.sectors < 1 ||
        g.sectors > 255 || !sizeOk) {
        return std::nullopt;
    }
    return g;
}

std::optional<MediaClass> parseMediaClass(const std::string& text) {
    if (text == "2d") return MediaClass::TwoD;
    if (text == "2dd") return MediaClass::TwoDD;
    if (text == "2hd") return MediaClass::TwoHD;
    return std::nullopt;
}

RawSize rawGeometryOf(std::int64_t size, const std::optional<RawGeometry>& given) {
    if (given) {
        // A mismatch still carries the given geometry and its class back to the caller.
        if (given->bytes() != size) return {RawSizeStatus::OtherThanGiven, *given, classOf(*given), {}};
        for (const TableRow& row : kTable) {
            const RawGeometry& g = row.geometry;
            // All four numbers are compared because size alone doesn't tell rows apart: 40 x 2 x
            // 16 x 256 and 40 x 2 x 8 x 512 are both 327,680 bytes.
            if (g.cylinders == given->cylinders && g.heads == given->heads && g.sectors == given->sectors &&
                g.sectorSize == given->sectorSize) {
                return {RawSizeStatus::Found, g, row.media, {}};
            }
        }
        return {RawSizeStatus::Found, *given, classOf(*given), {}};
    }
    const TableRow* found = nullptr;
    for (const TableRow& row : kTable) {
        if (row.geometry.bytes() != size) continue;
        // The search goes on after a first match to catch a second: 655,360 matches 80 x 2 x 16 x
        // 256, then 80 x 2 x 8 x 512, and both are returned.
        if (found != nullptr) return {RawSizeStatus::Ambiguous, found->geometry, found->media, row.geometry};
        found = &row;
    }
    if (found == nullptr) return {RawSizeStatus::UnknownSize, {}, MediaClass::Other, {}};
    return {RawSizeStatus::Found, found->geometry, found->media, {}};
}

std::string rawSizeTable() {
    std::string out;
    for (std::size_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i) {
        const RawGeometry& g = kTable[i].geometry;
        // Looks back one row only, so rows of equal size must stay next to each other in kTable.
        const bool shared = i > 0 && kTable[i - 1].geometry.bytes() == g.bytes();
        if (shared) {
            out += " or " + geometryText(g);
            continue;
        }
        // The parenthesis stays open until the next size or the end, giving "327,680 (40 x 2 x 16
        // x 256 or 40 x 2 x 8 x 512), 655,360 (" and so on.
        if (!out.empty()) out += "), ";
        out += withCommas(g.bytes()) + " (" + geometryText(g);
    }
    return out + ")";
}

std::string geometryText(const RawGeometry& g) {
    return std::to_string(g.cylinders) + " x " + std::to_string(g.heads) + " x " + std::to_string(g.sectors) + " x " +
           std::to_string(g.sectorSize);
}

// raw must hold at least g.bytes() bytes, since sectors are sliced from it by a running offset.
bool composeRawDisk(const std::vector<unsigned char>& raw, const RawGeometry& g, MediaClass media,
                    const std::string& name, std::vector<unsigned char>& out) {
    NewDisk disk;
    disk.name.assign(name.begin(), name.end());
    disk.mediaType = static_cast<unsigned char>(mediaTypeOf(media));
    int sizeCode = 0;
    while ((128 << sizeCode) < g.sectorSize) ++sizeCode;
    const std::size_t sectorSize = static_cast<std::size_t>(g.sectorSize);
    // A track's index is C x 2 + H whether the disk has one head or two.
    disk.tracks.resize(static_cast<std::size_t>(g.cylinders) * 2);
    std::size_t at = 0;
    for (int c = 0; c < g.cylinders; ++c) {
        for (int h = 0; h < g.heads; ++h) {
            NewTrack& track = disk.tracks[static_cast<std::size_t>(c * 2 + h)];
            for (int r = 1; r <= g.sectors; ++r) {
                NewSector sector;
                sector.c = static_cast<unsigned char>(c);
                sector.h = static_cast<unsigned char>(h);
                sector.r = static_cast<unsigned char>(r);
                sector.n = static_cast<unsigned char>(sizeCode);
                sector.data.assign(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                   raw.begin() + static_cast<std::ptrdiff_t>(at + sectorSize));
                at += sectorSize;
                track.sectors.push_back(std::move(sector));
            }
        }
    }
    // Within parseRawGeometry's limits the name alone can fail: even 82 x 2 x 255 x 32768 fits the
    // 32-bit disk size, and 82 cylinders give exactly 164 tracks.
    return composeImage({disk}, out) == ComposeStatus::Made;
}

}  // namespace d88
