// DAT files: lists of named files (entries) with their size and hashes,
// grouped in games, in the Logiqx XML form or the clrmamepro text form. A
// DatSet holds the entries of every DAT file read, and finds those that a
// run of bytes matches by its hashes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "Hashes.h"

namespace d88 {

// The largest DAT file read, and the longest name or hash kept from one.
constexpr std::int64_t kMaxDatSize = std::int64_t{256} * 1024 * 1024;
constexpr std::size_t kMaxDatValue = 4096;
// The deepest nesting of elements (XML) or blocks (text) taken.
constexpr int kMaxDatDepth = 32;
// The most games, and the most entries, held from all the DAT files of a
// run: memory stays within a few hundred megabytes whatever the files hold.
constexpr std::size_t kMaxDatEntries = 2000000;

struct DatEntry {
    std::string name;
    std::uint32_t game = 0;  // index into the set's games
    std::uint32_t dat = 0;   // index into the set's files
    std::int64_t size = -1;  // -1 when the DAT gives none
    bool hasCrc = false, hasMd5 = false, hasSha1 = false;
    std::uint32_t crc32 = 0;
    std::array<unsigned char, 16> md5{};
    std::array<unsigned char, 20> sha1{};

    // Whether the bytes hashes describe are this entry's: the size and every
    // hash the entry gives agree, and it gives at least one hash.
    bool matches(const HashSet& hashes) const;
    // Whether the DAT gives only a CRC32 for it, no MD5 or SHA-1.
    bool crc32Only() const { return hasCrc && !hasMd5 && !hasSha1; }
};

struct DatFileInfo {
    std::string path;
    bool ok = false;
    std::string error;        // why it could not be read: "line N: ..." or the system's reason
    std::string name;         // the DAT's own name, from its header; the path when it gives none
    std::size_t entries = 0;  // entries taken from it
};

// Which form a DAT file is in, by its first byte past white space (and a
// UTF-8 byte-order mark): '<' is XML, anything else the text form.
enum class DatForm { Xml, Text };

class DatSet {
public:
    // Reads the DAT file at path from source. False, with the file kept as
    // one that could not be read and none of its entries taken, when it is
    // too large, malformed or of a form this build cannot read.
    bool read(ByteSource& source, const std::string& path);
    // Keeps path as a DAT file that could not be opened, with why.
    void addFailure(const std::string& path, const std::string& why);

    const std::vector<DatFileInfo>& files() const { return files_; }
    const std::vector<DatEntry>& entries() const { return entries_; }
    std::size_t gameCount() const { return games_.size(); }
    const std::string& gameName(std::uint32_t game) const { return games_[game]; }

    // Calls found(entry) for every entry the hashes match, in the order the
    // DAT files list them.
    template <typename Found>
    void forEachMatch(const HashSet& hashes, Found&& found) const {
        for (const std::uint32_t i : candidates(hashes)) {
            if (entries_[i].matches(hashes)) found(static_cast<const DatEntry&>(entries_[i]));
        }
    }

private:
    friend class DatBuilder;
    std::vector<std::uint32_t> candidates(const HashSet& hashes) const;
    void index();

    std::vector<DatFileInfo> files_;
    std::vector<DatEntry> entries_;
    std::vector<std::string> games_;
    // Entries by their CRC32; those without, by SHA-1, else by MD5.
    std::vector<std::uint32_t> byCrc_, bySha1_, byMd5_;
};

// Whether this build reads the XML form (it needs libxml2).
bool readsXmlDats();

}  // namespace d88
