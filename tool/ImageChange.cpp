#include "ImageChange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>

#include <filesystem>
#else
#include <unistd.h>
#endif

#include "FileCuts.h"
#include "FileSource.h"
#include "FileSystemText.h"
#include "Format.h"
#include "OutputFile.h"
#include "OutputName.h"
#include "Printable.h"

namespace d88 {
namespace {

bool refuse(const ChangeRequest& request, const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", request.program, printable(file).c_str(), why.c_str());
    return false;
}

std::string writeText(d88fs::WriteStatus status) {
    switch (status) {
        case d88fs::WriteStatus::StatusError: return "its status records an error";
        case d88fs::WriteStatus::DeletedMark: return "it carries a deleted mark";
        case d88fs::WriteStatus::Shared: return "its bytes are shared with another track or disk";
        case d88fs::WriteStatus::WrongSize: return "it does not hold 128 << N data bytes";
        case d88fs::WriteStatus::NoSuchSector: return "it is missing from the image";
        case d88fs::WriteStatus::Unreadable: return "a FAT sector could not be read";
        case d88fs::WriteStatus::NotWritable:
        case d88fs::WriteStatus::Written: break;
    }
    return "the device takes no writes";
}

}  // namespace

std::string nameFieldsText(const d88fs::Format* format) {
    const std::string code = d88fs::formatCode(format);
    const char* fields = code == "fat12" ? "8.3" : code == "n88_basic" ? "6.3" : "13.3";
    return std::string(format != nullptr ? format->name : "its") + "'s " + fields + " names";
}

bool openForChange(const ChangeRequest& request, OpenedChange& opened) {
    const std::string image = request.image;
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(request.image, error);
    if (!source) return refuse(request, image, "cannot open: " + error.message());
    struct stat info {};
    const bool device = ::stat(request.image, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG;
    if (request.out == nullptr) {
        if (device) return refuse(request, image, "is not a regular file; -o OUT writes the changed image elsewhere");
#ifdef _WIN32
        const bool writable = _access(request.image, 2) == 0;
#else
        const bool writable = ::access(request.image, W_OK) == 0;
#endif
        if (!writable) return refuse(request, image, "cannot be written; -o OUT writes the changed image elsewhere");
        // A link is followed: the file it leads to is replaced, the link kept.
#ifdef _WIN32
        opened.target = std::filesystem::canonical(std::filesystem::u8path(image), error).u8string();
        if (error) return refuse(request, image, "cannot open: " + error.message());
#else
        char* resolved = ::realpath(request.image, nullptr);
        if (resolved == nullptr) return refuse(request, image, "cannot open: " + std::generic_category().message(errno));
        opened.target = resolved;
        std::free(resolved);
#endif
    } else {
        FileIdentity in, out;
        if (source->identify(in) && identityOfPath(request.out, out) && in == out) {
            return refuse(request, request.out, kIsTheImageBeingRead);
        }
        opened.target = request.out;
    }
    d88edit::Bytes bytes(static_cast<std::size_t>(source->size()));
    if (const std::error_code read = source->read(0, ByteSpan(bytes.data(), bytes.size()))) {
        return refuse(request, image, "cannot read: " + read.message());
    }
    opened.edit = std::make_unique<d88edit::ImageEdit>(std::move(bytes));
    DiskImageReader& reader = opened.edit->reader();
    if (reader.error()) return refuse(request, image, "cannot read: " + reader.error().message());
    if (request.disk >= reader.diskCount() || !reader.selectDisk(request.disk)) {
        return refuse(request, image, "there is no disk " + std::to_string(request.disk) + ": the image holds " +
                                          std::to_string(reader.diskCount()));
    }
    if (reader.writeProtect() != 0 && !request.force) {
        return refuse(request, image, "disk " + std::to_string(request.disk) +
                                          " is write-protected; --force writes it all the same");
    }
    return true;
}

void reportChange(const ChangeRequest& request, const d88fs::ChangeResult& result, const std::string& file,
                  const std::string& name) {
    const std::string disk = "disk " + std::to_string(request.disk);
    const std::string image = request.image;
    const d88fs::Listing& listing = result.listing;
    const std::string quotedName = "\"" + printable(name) + "\"";
    switch (result.status) {
        case d88fs::ChangeStatus::Done:
        case d88fs::ChangeStatus::Unreadable: return;  // the command says why, as it read the file
        case d88fs::ChangeStatus::NoFileSystem:
            refuse(request, image, disk + " holds no file system d88cut knows; d88info " + printable(image) +
                                       " shows what it holds");
            return;
        case d88fs::ChangeStatus::NotWritable:
            refuse(request, image, disk + " holds a " + listing.format->name + " file system, which " +
                                       request.program + " does not write yet; nothing was written");
            return;
        case d88fs::ChangeStatus::Damaged: {
            FileSystemCuts cuts{request.disk, listing, d88fs::outputPaths(listing), {}};
            std::string why = listingStopText(cuts);
            if (result.damagedEntry >= 0) {
                const auto at = static_cast<std::size_t>(result.damagedEntry);
                why = cuts.paths[at] + ": " + chainEndText(listing.entries[at].chainEnd);
            }
            if (why.empty()) why = "a directory sector could not be read";
            refuse(request, image, disk + "'s file system is damaged (" + why + "); nothing was written");
            return;
        }
        case d88fs::ChangeStatus::NameDoesNotFit:
            refuse(request, file, "the name " + quotedName + " does not fit " + nameFieldsText(listing.format));
            return;
        case d88fs::ChangeStatus::NameTwice:
            refuse(request, file, "the name " + quotedName + " is taken by another file of this call too");
            return;
        case d88fs::ChangeStatus::Exists:
            refuse(request, image, quotedName + " is already on " + disk + "; --force replaces it");
            return;
        case d88fs::ChangeStatus::NotAFile:
            refuse(request, file, quotedName + " or a directory on its way is taken by an entry of the other kind on " +
                                      disk);
            return;
        case d88fs::ChangeStatus::TooLarge:
            refuse(request, file, "is larger than " + std::string(listing.format->name) + " can record");
            return;
        case d88fs::ChangeStatus::NoRoom:
            refuse(request, image, "no room for " + printable(file) + " on " + disk + ": it needs " +
                                       std::to_string(result.needed) + " clusters, " + std::to_string(result.free) +
                                       " are free");
            return;
        case d88fs::ChangeStatus::DirectoryFull:
            refuse(request, image, "no room for " + printable(file) + " on " + disk + ": the directory is full");
            return;
        case d88fs::ChangeStatus::NotEmpty:
            refuse(request, image, "the directory " + printable(name) + " on " + disk + " is not empty");
            return;
        case d88fs::ChangeStatus::ReadOnly:
            refuse(request, image, printable(name) + " on " + disk + " is read-only; --force deletes it all the same");
            return;
        case d88fs::ChangeStatus::WriteRefused: {
            const SectorAddress& s = result.sector;
            refuse(request, image, "sector C " + std::to_string(s.c) + " H " + std::to_string(s.h) + " R " +
                                       std::to_string(s.r) + " N " + std::to_string(s.n) + " of " + disk +
                                       " cannot be written: " + writeText(result.write) + "; nothing was written");
            return;
        }
    }
}

bool saveChange(const ChangeRequest& request, const OpenedChange& opened) {
    std::string reason;
    const d88edit::Bytes& bytes = opened.edit->bytes();
    if (writeFileReplacing(opened.target, bytes.data(), bytes.size(), 0, reason)) return true;
    return refuse(request, opened.target, reason);
}

}  // namespace d88
