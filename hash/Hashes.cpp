/*
 * Wraps libgcrypt digest handles: Hasher runs MD5, SHA-1 and CRC32 over the same bytes in one pass
 * and counts them, while Sha1 runs SHA-1 alone. prepareHashing has to succeed before either is
 * constructed, because a handle that cannot be opened then aborts the process. Each object owns
 * its handle through its State, whose destructor closes it.
 */
#include "Hashes.h"

#include <gcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d88 {
namespace {

gcry_md_hd_t open(int algorithm) {
    gcry_md_hd_t handle = nullptr;
    const gcry_error_t error = gcry_md_open(&handle, algorithm, 0);
    if (error != 0) {
        // prepareHashing has opened every algorithm once already: a failure
        // here is a library that changed its mind, not a condition to carry.
        std::fprintf(stderr, "libgcrypt: cannot hash: %s\n", gcry_strerror(error));
        std::abort();
    }
    return handle;
}

}  // namespace

struct Hasher::State {
    gcry_md_hd_t handle;
    ~State() { gcry_md_close(handle); }
};

struct Sha1::State {
    gcry_md_hd_t handle;
    ~State() { gcry_md_close(handle); }
};

bool prepareHashing(std::string& why) {
    static bool ready = false;
    if (ready) return true;
    // This call comes before the other libgcrypt calls because it also initialises the library; it
    // gives null when the library is older than the version asked for.
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        why = std::string("libgcrypt ") + gcry_check_version(nullptr) + " is older than the " GCRYPT_VERSION
              " this program was built with";
        return false;
    }
    // Nothing secret is hashed: no secure memory, and no random pool is set up.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    for (const int algorithm : {GCRY_MD_CRC32, GCRY_MD_MD5, GCRY_MD_SHA1}) {
        gcry_md_hd_t handle = nullptr;
        if (const gcry_error_t error = gcry_md_open(&handle, algorithm, 0)) {
            why = std::string(gcry_md_algo_name(algorithm)) + ": " + gcry_strerror(error);
            return false;
        }
        gcry_md_close(handle);
    }
    // Set only once every algorithm has opened, so a failed call is tried afresh the next time and
    // a successful one is not repeated.
    ready = true;
    return true;
}

// The other two algorithms join the MD5 handle before any byte is written, so that one
// gcry_md_write feeds all three.
Hasher::Hasher() : state_(new State{open(GCRY_MD_MD5)}) {
    gcry_md_enable(state_->handle, GCRY_MD_SHA1);
    gcry_md_enable(state_->handle, GCRY_MD_CRC32);
}

// Defaulted here because unique_ptr needs the complete State to delete it. A Hasher that was moved
// from has no State left and may only be destroyed or assigned to.
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&& other) noexcept = default;
Hasher& Hasher::operator=(Hasher&& other) noexcept = default;

void Hasher::update(ConstByteSpan bytes) {
    if (bytes.empty()) return;
    gcry_md_write(state_->handle, bytes.data(), bytes.size());
    size_ += static_cast<std::int64_t>(bytes.size());
}

HashSet Hasher::finish() {
    gcry_md_hd_t handle = state_->handle;
    HashSet set;
    set.size = size_;
    gcry_md_final(handle);
    // libgcrypt gives the CRC32 most significant byte first.
    const unsigned char* crc = gcry_md_read(handle, GCRY_MD_CRC32);
    // The bytes CB F4 39 26 become 0xCBF43926. The casts come before the shifts because a byte
    // would otherwise be shifted as a signed int.
    set.crc32 = static_cast<std::uint32_t>(crc[0]) << 24 | static_cast<std::uint32_t>(crc[1]) << 16 |
                static_cast<std::uint32_t>(crc[2]) << 8 | static_cast<std::uint32_t>(crc[3]);
    // The pointer from gcry_md_read belongs to the handle, so the digests are copied out to
    // outlive it.
    std::memcpy(set.md5.data(), gcry_md_read(handle, GCRY_MD_MD5), set.md5.size());
    std::memcpy(set.sha1.data(), gcry_md_read(handle, GCRY_MD_SHA1), set.sha1.size());
    return set;
}

Sha1::Sha1() : state_(new State{open(GCRY_MD_SHA1)}) {}

Sha1::~Sha1() = default;

void Sha1::update(ConstByteSpan bytes) {
    if (!bytes.empty()) gcry_md_write(state_->handle, bytes.data(), bytes.size());
}

std::array<unsigned char, 20> Sha1::finish() {
    std::array<unsigned char, 20> digest{};
    gcry_md_final(state_->handle);
    std::memcpy(digest.data(), gcry_md_read(state_->handle, GCRY_MD_SHA1), digest.size());
    return digest;
}

HashSet hashBytes(ConstByteSpan bytes) {
    Hasher hasher;
    hasher.update(bytes);
    return hasher.finish();
}

}  // namespace d88
