/*
 * Gives hashes and DAT matches as finished lines for an image, its disks, its files and its cuts.
 * The line functions return an empty string when the report holds nothing for the item asked for,
 * so their results can be joined without a check. Hashes and matches are tested separately, so
 * either may appear without the other.
 */
#include "HashText.h"

#include <cstdio>

#include "Printable.h"

namespace d88 {
namespace {

std::string matchText(const DatMatch& match) {
    std::string line = quoted(match.entry) + " of game " + quoted(match.game) + " in DAT " + quoted(match.dat) + ": ";
    switch (match.kind) {
        case MatchKind::WholeFile: line += "the whole file"; break;
        case MatchKind::Disk: line += "the disk standing alone"; break;
        case MatchKind::DiskWriteProtectCleared: {
            char value[8];
            // The mask keeps the value to two digits, so a text such as 0x10, four characters and
            // the terminating zero, fits the buffer.
            std::snprintf(value, sizeof value, "0x%02X", static_cast<unsigned>(match.writeProtect & 0xFF));
            line += std::string("the disk once its write-protect byte is 0 (it is ") + value +
                    "; only that header field differs)";
            break;
        }
    }
    if (match.crc32Only) line += " (by CRC32 alone: the DAT gives no MD5 or SHA-1)";
    return line;
}

std::string matchLines(const std::string& prefix, const std::vector<DatMatch>& matches) {
    // An empty list is reported as none; when image.matches is not set, the callers write no match
    // line at all.
    if (matches.empty()) return prefix + "none\n";
    std::string out;
    for (const DatMatch& match : matches) out += prefix + matchText(match) + "\n";
    return out;
}

}  // namespace

std::string hashText(const HashSet& hashes) {
    return "size " + std::to_string(hashes.size) + ", crc32 " + hexOf(hashes.crc32) + ", md5 " + hexOf(hashes.md5) +
           ", sha1 " + hexOf(hashes.sha1);
}

std::string imageHashLines(const ImageReport& image) {
    std::string out;
    if (image.hashes) out += "hash image: " + hashText(image.hashes->file) + "\n";
    if (image.matches) out += matchLines("match image: ", image.matches->file);
    return out;
}

std::string diskHashLines(const ImageReport& image, std::size_t disk) {
    std::string out;
    const std::string name = "disk " + std::to_string(disk);
    if (image.hashes && disk < image.hashes->disks.size()) {
        const DiskHashes& hashes = image.hashes->disks[disk];
        out += "hash " + name + ": " + hashText(hashes.bytes) + "; content sha1 " + hexOf(hashes.content) + "\n";
    }
    if (image.matches && disk < image.matches->disks.size()) out += matchLines("match " + name + ": ", image.matches->disks[disk]);
    return out;
}

std::string fileHashLines(const ImageReport& image, std::size_t disk) {
    // The index is checked against the hashes' disks and then used on image.disks as well, so the
    // two lists must run in step. The order of the tests matters, as each guards the next.
    if (!image.hashes || disk >= image.hashes->disks.size() || !image.disks[disk].fileSystem) return "";
    const std::vector<FileCut>& files = image.disks[disk].fileSystem->files;
    const std::vector<std::optional<HashSet>>& hashes = image.hashes->disks[disk].files;
    std::string out;
    // A short file has none, as a cut not written has none.
    for (std::size_t i = 0; i < files.size() && i < hashes.size(); ++i) {
        // An unset entry keeps its place in the list, so that i still pairs each hash with its own
        // file.
        if (!hashes[i]) continue;
        out += "hash disk " + std::to_string(disk) + " file " + files[i].path + ": " + hashText(*hashes[i]) + "\n";
    }
    return out;
}

std::string cutHashLines(const ImageReport& image, std::size_t cut) {
    // As with the disks, an index valid for the hashes' cuts is taken as valid for image.cuts.
    if (!image.hashes || cut >= image.hashes->cuts.size() || !image.hashes->cuts[cut]) return "";
    return "hash cut " + std::string(image.cuts[cut].cut.name) + ": " + hashText(*image.hashes->cuts[cut]) + "\n";
}

}  // namespace d88
