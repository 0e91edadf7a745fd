/*
 * Words the state of a disk's file system: fileSystemText writes one line of geometry and cluster
 * figures, with the reason if the listing stopped short, then a line for each file. The other
 * public functions turn one stop or failure into a clause without a newline, so that it can be set
 * inside a longer line. Chain ends are worded in chainEndText, to which fileShortReason falls back
 * when no more specific cause holds.
 */
#include "FileSystemText.h"

#include <cstdio>

#include "Printable.h"
#include "TextReport.h"

namespace d88 {
namespace {

}  // namespace

std::string chainEndText(d88fs::ChainEnd end) {
    switch (end) {
        case d88fs::ChainEnd::Loop: return "its chain loops back on itself";
        case d88fs::ChainEnd::CrossLinked: return "its chain runs into a cluster another entry holds";
        case d88fs::ChainEnd::OutOfRange: return "its chain points past the disk's clusters";
        case d88fs::ChainEnd::Free: return "its chain runs into a free cluster";
        case d88fs::ChainEnd::Reserved: return "its chain runs into a reserved cluster";
        // These two name no particular break, so both take the general wording at the end.
        case d88fs::ChainEnd::EndCode:
        case d88fs::ChainEnd::NoCluster: break;
    }
    return "its chain ends";
}

namespace {

std::string addressText(const SectorAddress& at) {
    return "track " + std::to_string(at.track) + " C " + std::to_string(at.c) + " H " + std::to_string(at.h) + " R " +
           std::to_string(at.r) + " N " + std::to_string(at.n);
}

std::string hex4(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string storedName(const d88fs::Entry& entry) {
    // Name and extension are taken over in full, any padding included, and the dot is added even
    // when the extension is blank.
    std::string name(entry.name.begin(), entry.name.end());
    return quoted(name + "." + std::string(entry.extension.begin(), entry.extension.end()));
}

std::string fileLine(const std::string& prefix, const d88fs::Entry& entry, const FileCut& file) {
    std::string line = prefix + " file " + file.path + ": stored " + storedName(entry) + ", " +
                       std::to_string(file.knownLength()) + " bytes, " + d88fs::fileTypeName(entry.type);
    if (entry.readOnly) line += ", read-only";
    if (entry.hidden) line += ", hidden";
    if (entry.system) line += ", system";
    if (entry.hasAddresses) line += ", load " + hex4(entry.loadAddress) + " exec " + hex4(entry.execAddress);
    if (entry.date.present) line += ", " + d88fs::dateText(entry.date, ' ');
    // Returning here keeps fileShortReason to files that failed, as its wording assumes. A short
    // file's line ends like "short, 512 bytes read (its chain loops back on itself)".
    if (file.whole()) return line + ": whole";
    return line + ": short, " + std::to_string(file.bytesRead) + " bytes read (" + fileShortReason(file) + ")";
}

}  // namespace

std::string fileShortReason(const FileCut& file) {
    const d88fs::FileData& data = file.data;
    // The causes are tried in order and the first that holds is named. An unreadable sector leads,
    // as it can be given with its address and the reason the read stopped.
    if (data.stop == d88fs::FileStop::SectorUnreadable) {
        return "sector " + addressText(data.stopSector.address) + ": " +
               stopReasonText(data.reason, data.stopped, nominalLength(data.stopSector.address.n));
    }
    // Tested ahead of the chain's length, so that a file to which both apply is put down to its
    // size.
    if (data.status == d88fs::FileStatus::SizePastDisk) return "its size is past the disk";
    if (data.stop == d88fs::FileStop::ChainShorterThanSize) return "its chain ends before its size";
    return chainEndText(data.chainEnd);
}

std::string listingStopText(const FileSystemCuts& fileSystem) {
    const d88fs::Listing& listing = fileSystem.listing;
    if (listing.status == d88fs::ListStatus::SectorUnreadable) {
        return "the listing stops at directory sector " + addressText(listing.stop) + " (" +
               stopReasonText(listing.stopReason, listing.stopped, nominalLength(listing.stop.n)) + ")";
    }
    // The index is tested before the cast, since a negative one would become a huge size_t; with
    // no directory to name, the result is empty.
    if (listing.status == d88fs::ListStatus::DirectoryChainBroken && listing.brokenDirectory >= 0) {
        return "the listing stops where the chain of directory " +
               fileSystem.paths[static_cast<std::size_t>(listing.brokenDirectory)] + " breaks off";
    }
    return "";
}

std::string fileSystemText(const std::string& prefix, const FileSystemCuts& fileSystem) {
    const d88fs::Listing& listing = fileSystem.listing;
    const d88fs::Geometry& g = listing.geometry;
    std::string out = prefix + " file system " + d88fs::formatCode(listing.format) + ": " + std::to_string(g.cylinders) +
                      " cylinders, " + std::to_string(g.heads) + (g.heads == 1 ? " head, " : " heads, ") +
                      std::to_string(g.sectorsPerTrack) + " sectors of " + std::to_string(g.sectorSize) +
                      " bytes a track; " + std::to_string(listing.clusterCount) + " clusters of " +
                      std::to_string(listing.clusterSize) + " bytes, " + std::to_string(listing.clustersUsed) +
                      " in use, " + std::to_string(listing.clustersFree) + " free";
    const std::string stop = listingStopText(fileSystem);
    if (!stop.empty()) out += "; " + stop;
    out += "\n";
    // file.entry is an index into listing.entries, so the files and the listing must belong
    // together.
    for (const FileCut& file : fileSystem.files) out += fileLine(prefix, listing.entries[file.entry], file) + "\n";
    return out;
}

}  // namespace d88
