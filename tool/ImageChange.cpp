/*
 * Carries a change from the request to the file in two steps: openForChange checks the image,
 * settles the target and loads the bytes, and saveChange writes them once the caller has edited
 * them. saveChange relies on the target and the edit that openForChange set, so it must follow a
 * call that returned true. Each refusal prints one line and comes back as false.
 */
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

#include "FileSource.h"
#include "OutputFile.h"
#include "Printable.h"

namespace d88 {
namespace {

bool refuse(const ChangeRequest& request, const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", request.program, printable(file).c_str(), why.c_str());
    return false;
}

}  // namespace

ChangeTarget targetOf(const ChangeRequest& request) {
    return {request.program, request.image, request.disk, request.force};
}

bool sayRefusal(const ChangeRequest& request, const Refusal& refusal) {
    return refuse(request, refusal.file, refusal.why);
}

bool openForChange(const ChangeRequest& request, OpenedChange& opened) {
    const std::string image = request.image;
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(request.image, error);
    if (!source) return refuse(request, image, "cannot open: " + error.message());
    struct stat info {};
    // stat follows links, so a link to a regular file does not count as a device here.
    const bool device = ::stat(request.image, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG;
    if (request.out == nullptr) {
        if (device) return refuse(request, image, "is not a regular file; -o OUT writes the changed image elsewhere");
#ifdef _WIN32
        const bool writable = _access(request.image, 2) == 0;
#else
        // Replacing a file by renaming needs leave to write its directory, not the file, so
        // without this test a read-only image could be replaced.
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
        // Identities are compared because OUT may reach the image by another path or a link.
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
    // opened is already filled when the disk is refused, so the return value, not opened.edit,
    // tells the caller whether to go on.
    const std::optional<Refusal> refused = selectTargetDisk(opened.edit->reader(), targetOf(request));
    return !refused || sayRefusal(request, *refused);
}

bool saveChange(const ChangeRequest& request, const OpenedChange& opened) {
    std::string reason;
    const d88edit::Bytes& bytes = opened.edit->bytes();
    if (writeFileReplacing(opened.target, bytes.data(), bytes.size(), 0, reason)) return true;
    return refuse(request, opened.target, reason);
}

}  // namespace d88
