// The HFE file of the HxC floppy emulators, version 1 ("HXCPICFE"), as its
// published description gives it: a 512-byte header, the track list in the
// block it names, and each track's cells in 512-byte blocks, each block 256
// bytes of side 0 then 256 of side 1. Every field is little-endian; unused
// header bytes are 0xFF.
#pragma once

#include <cstddef>

namespace d88 {

constexpr std::size_t kHfeBlockSize = 512;
constexpr std::size_t kHfeSideChunk = 256;  // bytes of one side in each block

// Header, at the start of the file.
constexpr char kHfeSignature[] = "HXCPICFE";
constexpr std::size_t kHfeSignatureOffset = 0x00;       // 8 bytes, no terminator
constexpr std::size_t kHfeRevisionOffset = 0x08;        // 0
constexpr std::size_t kHfeTracksOffset = 0x09;          // cylinders
constexpr std::size_t kHfeSidesOffset = 0x0A;
constexpr std::size_t kHfeEncodingOffset = 0x0B;        // the tracks' encoding
constexpr std::size_t kHfeBitRateOffset = 0x0C;         // u16, kbit/s
constexpr std::size_t kHfeRpmOffset = 0x0E;             // u16
constexpr std::size_t kHfeInterfaceOffset = 0x10;       // the drive interface the emulator presents
constexpr std::size_t kHfeUnusedOffset = 0x11;          // "do not use", 0
constexpr std::size_t kHfeTrackListOffset = 0x12;       // u16, in blocks
constexpr std::size_t kHfeWriteAllowedOffset = 0x14;    // 0xFF writable, 0x00 protected
constexpr std::size_t kHfeSingleStepOffset = 0x15;      // 0xFF one step a cylinder
constexpr std::size_t kHfeTrack0S0AltOffset = 0x16;     // 0x00: track 0 side 0 has the next byte's encoding
constexpr std::size_t kHfeTrack0S0EncodingOffset = 0x17;
constexpr std::size_t kHfeTrack0S1AltOffset = 0x18;     // likewise for side 1
constexpr std::size_t kHfeTrack0S1EncodingOffset = 0x19;

static_assert(sizeof kHfeSignature - 1 == kHfeRevisionOffset, "the signature fills the bytes before the revision");

// Track list entry, one per cylinder.
constexpr std::size_t kHfeTrackEntrySize = 4;
constexpr std::size_t kHfeTrackEntryBlock = 0;   // u16: where the track's cells start, in blocks
constexpr std::size_t kHfeTrackEntryLength = 2;  // u16: bytes of both sides' cells

// Encodings.
constexpr unsigned char kHfeIsoIbmMfm = 0x00;
constexpr unsigned char kHfeIsoIbmFm = 0x02;

// The interface of a generic Shugart drive, double density, as the machines
// that wrote D88 disks had.
constexpr unsigned char kHfeGenericShugart = 0x07;

}  // namespace d88
