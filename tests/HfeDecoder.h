// Reads an HFE file back as a floppy controller would read the disk: the
// header and track list by their offsets, then each side's bit cells,
// searching them for sync and address marks and taking the data cells that
// follow. Written from the format's description and the controllers'
// documentation alone, apart from the encoder it checks: its CRC is worked
// bit by bit, its marks are found by their cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageBuilder.h"

namespace d88test {

struct HfeHeader {
    std::string signature;
    int revision, tracks, sides, encoding, bitRate, rpm, interfaceMode, trackListBlock;
    int writeAllowed, singleStep, track0s0Alt, track0s0Encoding, track0s1Alt, track0s1Encoding;
};

struct HfeTrackEntry {
    int block, length;
};

struct DecodedSector {
    int c, h, r, n;
    bool idCrcGood;
    bool deleted;
    bool dataCrcGood;
    Bytes data;
};

struct DecodedTrack {
    int indexMarks = 0;
    std::vector<DecodedSector> sectors;  // in the order met on the track
    std::size_t cells = 0;               // cells of the side in the file
};

inline int hfe16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

inline HfeHeader readHfeHeader(const Bytes& b) {
    HfeHeader h;
    h.signature.assign(b.begin(), b.begin() + 8);
    h.revision = b.at(8);
    h.tracks = b.at(9);
    h.sides = b.at(10);
    h.encoding = b.at(11);
    h.bitRate = hfe16(b, 12);
    h.rpm = hfe16(b, 14);
    h.interfaceMode = b.at(16);
    h.trackListBlock = hfe16(b, 18);
    h.writeAllowed = b.at(20);
    h.singleStep = b.at(21);
    h.track0s0Alt = b.at(22);
    h.track0s0Encoding = b.at(23);
    h.track0s1Alt = b.at(24);
    h.track0s1Encoding = b.at(25);
    return h;
}

inline std::vector<HfeTrackEntry> readHfeTrackList(const Bytes& b, const HfeHeader& h) {
    std::vector<HfeTrackEntry> list;
    for (int t = 0; t < h.tracks; ++t) {
        const std::size_t at = static_cast<std::size_t>(h.trackListBlock) * 512 + static_cast<std::size_t>(t) * 4;
        list.push_back({hfe16(b, at), hfe16(b, at + 2)});
    }
    return list;
}

// CRC-CCITT, x^16 + x^12 + x^5 + 1 from 0xFFFF, one bit at a time.
inline std::uint16_t crcBitwise(const Bytes& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((byte >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<std::uint16_t>(crc << 1);
            if (in != top) crc ^= 0x1021;
        }
    }
    return crc;
}

// One side's cells, in time order: the side's 256-byte halves of the
// track's blocks, each byte's lowest bit first.
inline std::vector<bool> sideCells(const Bytes& b, const HfeTrackEntry& entry, int side) {
    std::vector<bool> cells;
    const std::size_t sideLength = static_cast<std::size_t>(entry.length) / 2;
    for (std::size_t done = 0; done < sideLength; done += 256) {
        const std::size_t block = static_cast<std::size_t>(entry.block) * 512 + (done / 256) * 512 + static_cast<std::size_t>(side) * 256;
        for (std::size_t i = 0; i < 256 && done + i < sideLength; ++i) {
            for (int bit = 0; bit < 8; ++bit) cells.push_back(((b.at(block + i) >> bit) & 1) != 0);
        }
    }
    return cells;
}

// Reads bytes of data cells: in MFM every second cell from the given one
// (the first of each pair is a clock); in FM, after halving the cells, the
// same. step is 2 cells per data bit for MFM and 4 for FM.
inline Bytes dataBytes(const std::vector<bool>& cells, std::size_t from, std::size_t count, std::size_t step) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned value = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            const std::size_t at = from + (i * 8 + bit) * step + step / 2;
            value = (value << 1) | (at < cells.size() && cells[at] ? 1u : 0u);
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return out;
}

// Whether the cells at `at` spell pattern, the highest bit first in time.
inline bool cellsAre(const std::vector<bool>& cells, std::size_t at, std::uint32_t pattern, int length) {
    if (at + static_cast<std::size_t>(length) > cells.size()) return false;
    for (int i = 0; i < length; ++i) {
        if (cells[at + static_cast<std::size_t>(i)] != (((pattern >> (length - 1 - i)) & 1u) != 0)) return false;
    }
    return true;
}

// The 32 cells of an FM byte with its clock, as the file holds FM cells:
// each FM cell a pulse cell and an empty one.
inline std::uint32_t fmPattern(unsigned data, unsigned clock) {
    std::uint32_t p = 0;
    for (int bit = 7; bit >= 0; --bit) p = (p << 4) | (((clock >> bit) & 1u) << 3) | (((data >> bit) & 1u) << 1);
    return p;
}

// Walks one side's cells for marks. MFM: a mark is three A1 syncs with a
// missing clock (cells 0x4489) and the mark byte, or three C2 syncs (0x5224)
// and FC for the index; FM: the mark byte with clock C7 (D7 for the index).
inline DecodedTrack decodeTrack(const std::vector<bool>& cells, bool fm) {
    DecodedTrack track;
    track.cells = cells.size();
    const std::size_t step = fm ? 4 : 2;
    const std::size_t byteCells = 8 * step;
    int pendingN = -1;
    for (std::size_t at = 0; at + byteCells <= cells.size();) {
        unsigned mark = 0;
        Bytes crcBytes;
        std::size_t next = 0;
        if (!fm && cellsAre(cells, at, 0x4489, 16) && cellsAre(cells, at + 16, 0x4489, 16) &&
            cellsAre(cells, at + 32, 0x4489, 16)) {
            mark = dataBytes(cells, at + 48, 1, 2)[0];
            crcBytes = {0xA1, 0xA1, 0xA1, static_cast<unsigned char>(mark)};
            next = at + 64;
        } else if (!fm && cellsAre(cells, at, 0x5224, 16) && cellsAre(cells, at + 16, 0x5224, 16) &&
                   cellsAre(cells, at + 32, 0x5224, 16) && dataBytes(cells, at + 48, 1, 2)[0] == 0xFC) {
            ++track.indexMarks;
            at += 64;
            continue;
        } else if (fm && cellsAre(cells, at, fmPattern(0xFC, 0xD7), 32)) {
            ++track.indexMarks;
            at += 32;
            continue;
        } else if (fm && (cellsAre(cells, at, fmPattern(0xFE, 0xC7), 32) || cellsAre(cells, at, fmPattern(0xFB, 0xC7), 32) ||
                          cellsAre(cells, at, fmPattern(0xF8, 0xC7), 32))) {
            mark = dataBytes(cells, at, 1, 4)[0];
            crcBytes = {static_cast<unsigned char>(mark)};
            next = at + 32;
        } else {
            ++at;
            continue;
        }
        if (mark == 0xFE) {
            const Bytes id = dataBytes(cells, next, 6, step);
            crcBytes.insert(crcBytes.end(), id.begin(), id.begin() + 4);
            const int stored = (id[4] << 8) | id[5];
            track.sectors.push_back({id[0], id[1], id[2], id[3], crcBitwise(crcBytes) == stored, false, false, {}});
            pendingN = id[3];
            at = next + 6 * byteCells;
        } else if ((mark == 0xFB || mark == 0xF8) && pendingN >= 0 && !track.sectors.empty()) {
            const std::size_t length = static_cast<std::size_t>(128) << pendingN;
            Bytes field = dataBytes(cells, next, length + 2, step);
            DecodedSector& sector = track.sectors.back();
            sector.deleted = mark == 0xF8;
            sector.data.assign(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
            crcBytes.insert(crcBytes.end(), sector.data.begin(), sector.data.end());
            const int stored = (field[length] << 8) | field[length + 1];
            sector.dataCrcGood = crcBitwise(crcBytes) == stored;
            pendingN = -1;
            at = next + (length + 2) * byteCells;
        } else {
            at = next;
        }
    }
    return track;
}

}  // namespace d88test
