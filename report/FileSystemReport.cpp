#include "FileSystemReport.h"

#include <utility>

#include "OutputName.h"

namespace d88 {

std::optional<FileSystemReport> reportFileSystem(DiskImageReader& reader) {
    d88fs::Listing listing = d88fs::listFiles(reader);
    if (listing.format == nullptr) return std::nullopt;
    FileSystemReport report;
    report.paths = d88fs::outputPaths(listing);
    for (std::size_t i = 0; i < listing.entries.size() && !reader.error(); ++i) {
        const d88fs::Entry& entry = listing.entries[i];
        if (entry.type == d88fs::FileType::Directory) continue;
        FileReport file{i, report.paths[i], d88fs::readFile(reader, listing, i), 0, entry.size};
        file.bytesRead = static_cast<std::int64_t>(file.data.bytes.size());
        // A file cut short is still written at the size its entry records,
        // zero past the bytes read; one whose length only its chain gives
        // ends where the chain could be followed.
        if (file.data.status == d88fs::FileStatus::Short && entry.size >= 0) {
            file.data.bytes.resize(static_cast<std::size_t>(entry.size), 0);
        }
        if (entry.size < 0) file.recordedLength = file.whole() ? file.bytesRead : -1;
        report.files.push_back(std::move(file));
    }
    report.listing = std::move(listing);
    return report;
}

}  // namespace d88
