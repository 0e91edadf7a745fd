/*
 * Looks up the report's hashes in the DAT set: the file's first, then each disk's as stored and,
 * where there is one, with the write-protect byte cleared. It runs after addHashes, whose
 * hashes.disks it pairs with image.disks by index.
 */
#include "ReportMatches.h"

namespace d88 {

void addMatches(ImageReport& image, const DatSet& dats) {
    if (image.status != ImageStatus::Ok || !image.hashes) return;
    ImageMatches matches;
    auto collect = [&](const HashSet& hashes, MatchKind kind, int writeProtect, std::vector<DatMatch>& into) {
        dats.forEachMatch(hashes, [&](const DatEntry& entry) {
            const DatFileInfo& file = dats.files()[entry.dat];
            into.push_back({kind, entry.name, dats.gameName(entry.game), file.name, file.path, entry.crc32Only(), writeProtect});
        });
    };
    collect(image.hashes->file, MatchKind::WholeFile, 0, matches.file);
    for (std::size_t i = 0; i < image.hashes->disks.size(); ++i) {
        const DiskHashes& disk = image.hashes->disks[i];
        // Added before the lookup, so that a disk with no match still keeps its index.
        matches.disks.emplace_back();
        collect(disk.bytes, MatchKind::Disk, 0, matches.disks.back());
        if (disk.writeProtectCleared) {
            collect(*disk.writeProtectCleared, MatchKind::DiskWriteProtectCleared, image.disks[i].writeProtect,
                    matches.disks.back());
        }
    }
    image.matches = std::move(matches);
}

}  // namespace d88
