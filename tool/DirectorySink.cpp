/*
 * Hands each name to the output tree, which finds the directory it belongs in, then writes the
 * last part of the name there.
 */
#include "DirectorySink.h"

#include <cerrno>
#include <system_error>

namespace d88 {

bool DirectorySink::makeDirectory(const std::string& name, std::string& reason) {
    Directory dir;
    return tree_.reach(name, true, dir, reason);
}

bool DirectorySink::write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                          std::string& reason) {
    const std::string path = name;
    Directory dir;
    if (!tree_.reach(path, false, dir, reason)) return false;
    if (OutputTree::tooLong(path, path.size())) {
        reason = kCannotCreateTemporary + std::generic_category().message(ENAMETOOLONG);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    FileIdentity existing;
    // Identities are compared, not names, so a link to the image is caught; when identityIn finds
    // none, the write goes on.
    if (image_ && identityIn(dir, leaf, existing) && existing == *image_) {
        reason = kIsTheImageBeingRead;
        return false;
    }
    return writeFileReplacingIn(dir, leaf, data, size, zeros, reason);
}

}  // namespace d88
