#include "FileCuts.h"

#include <utility>

#include "OutputName.h"

namespace d88 {

std::optional<FileSystemCuts> cutFileSystem(DiskImageReader& reader, int disk) {
    if (!reader.selectDisk(disk)) return std::nullopt;
    d88fs::Listing listing = d88fs::listFiles(reader);
    if (listing.format == nullptr) return std::nullopt;
    FileSystemCuts report;
    report.paths = d88fs::outputPaths(listing);
    for (std::size_t i = 0; i < listing.entries.size() && !reader.error(); ++i) {
        const d88fs::Entry& entry = listing.entries[i];
        if (entry.type == d88fs::FileType::Directory) continue;
        FileCut file{};
        file.entry = i;
        file.path = report.paths[i];
        file.data = d88fs::readFile(reader, listing, i);
        file.bytes = std::move(file.data.bytes);
        file.bytesRead = static_cast<std::int64_t>(file.bytes.size());
        file.status = file.data.status == d88fs::FileStatus::Whole ? CutStatus::Whole : CutStatus::Short;
        file.length = entry.size;
        // A file cut short is still written at the size its entry records,
        // zero past the bytes read; one whose length only its chain gives
        // ends where the chain could be followed.
        if (file.data.status == d88fs::FileStatus::Short && entry.size >= 0) {
            file.bytes.resize(static_cast<std::size_t>(entry.size), 0);
        }
        if (entry.size < 0) file.length = file.whole() ? file.bytesRead : -1;
        file.end = file.data.status == d88fs::FileStatus::SizePastDisk ? ShortEnd::PastDisk
                   : file.length >= 0                                  ? ShortEnd::ZeroFilled
                                                                       : ShortEnd::WhereRead;
        report.files.push_back(std::move(file));
    }
    report.listing = std::move(listing);
    return report;
}

}  // namespace d88
