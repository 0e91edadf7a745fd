#include "FileCuts.h"

#include <utility>

#include "OutputName.h"

namespace d88 {

std::optional<FileSystemCuts> cutFileSystem(DiskImageReader& reader, int disk) {
    if (!reader.selectDisk(disk)) return std::nullopt;
    d88fs::Listing listing = d88fs::listFiles(reader);
    if (listing.format == nullptr) return std::nullopt;
    FileSystemCuts report;
    report.disk = disk;
    report.paths = d88fs::outputPaths(listing);
    for (std::size_t i = 0; i < listing.entries.size() && !reader.error(); ++i) {
        const d88fs::Entry& entry = listing.entries[i];
        if (entry.type == d88fs::FileType::Directory) continue;
        FileCut file{};
        file.entry = i;
        file.path = report.paths[i];
        // One file's bytes at a time, and only those read: they are counted
        // and let go.
        file.data = d88fs::readFile(reader, listing, i);
        file.bytesRead = static_cast<std::int64_t>(file.data.bytes.size());
        d88fs::Bytes().swap(file.data.bytes);
        file.status = file.data.status == d88fs::FileStatus::Whole ? CutStatus::Whole : CutStatus::Short;
        // A file cut short is still written at the size its entry records,
        // zero past the bytes read; one whose length only its chain gives
        // ends where the chain could be followed.
        file.length = entry.size;
        if (entry.size < 0) file.length = file.whole() ? file.bytesRead : -1;
        file.end = file.data.status == d88fs::FileStatus::SizePastDisk ? ShortEnd::PastDisk
                   : file.length >= 0                                  ? ShortEnd::ZeroFilled
                                                                       : ShortEnd::WhereRead;
        report.files.push_back(std::move(file));
    }
    report.listing = std::move(listing);
    return report;
}

d88fs::Bytes readFileBytes(DiskImageReader& reader, const FileSystemCuts& fileSystem, const FileCut& file) {
    if (!reader.selectDisk(fileSystem.disk)) return {};
    d88fs::FileData data = d88fs::readFile(reader, fileSystem.listing, file.entry);
    if (reader.error()) return {};
    return std::move(data.bytes);
}

}  // namespace d88
