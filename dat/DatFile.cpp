/*
 * Reads DAT files into a DatSet and looks entries up by hash. DatSet::read probes the form, then
 * hands a fresh DatStream and a DatBuilder to the parser for that form. The builder appends games
 * and entries straight to the set, and must end with either finish, which records the file and
 * rebuilds the indexes, or fail, which takes back what was appended. Lookups gather candidates
 * from the sorted indexes, and DatEntry::matches then checks each one in full.
 */
#include "DatFile.h"

#include <algorithm>
#include <cstring>

#include "DatParse.h"

namespace d88 {
namespace {

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Exactly 2 * N hex digits into bytes.
template <std::size_t N>
bool parseHex(const std::string& text, std::array<unsigned char, N>& bytes) {
    if (text.size() != 2 * N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

// One to eight hex digits, after an optional 0x.
bool parseCrc(std::string text, std::uint32_t& crc) {
    // A bare "0x" is too short to be stripped and is then refused at its x. Shorter values are
    // right-aligned, so "0x1F" gives 0x0000001F.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (text.empty() || text.size() > 8) return false;
    crc = 0;
    for (const char ch : text) {
        const int digit = hexDigit(ch);
        if (digit < 0) return false;
        crc = crc << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Decimal digits, no larger than any file this program reads.
bool parseSize(const std::string& text, std::int64_t& size) {
    // Fifteen digits stay below 10^15, well within 64 bits, so the loop needs no overflow check.
    if (text.empty() || text.size() > 15) return false;
    size = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        size = size * 10 + (ch - '0');
    }
    return true;
}

// Quotes a value for an error message, cut to 64 bytes so that a long one cannot swell it.
std::string shown(const std::string& value) { return '"' + value.substr(0, 64) + (value.size() > 64 ? "...\"" : "\""); }

constexpr char kTextFormNote[] = "this build reads only the clrmamepro text form of DAT files, not XML";

}  // namespace

bool DatEntry::matches(const HashSet& hashes) const {
    // A field the entry lacks counts as agreeing below, so without this test an entry with no hash
    // would match on its size alone.
    if (!hasCrc && !hasMd5 && !hasSha1) return false;
    return (size < 0 || size == hashes.size) && (!hasCrc || crc32 == hashes.crc32) && (!hasMd5 || md5 == hashes.md5) &&
           (!hasSha1 || sha1 == hashes.sha1);
}

// The counts at construction mark where this file's entries and games begin; fail cuts back to
// them, so two builders must not fill one set at the same time.
DatBuilder::DatBuilder(DatSet& set, const std::string& path)
    : set_(set), firstEntry_(set.entries_.size()), firstGame_(set.games_.size()) {
    info_.path = path;
}

bool DatBuilder::addGame(const std::string& name, std::uint32_t& index, std::string& why) {
    if (set_.games_.size() >= kMaxDatEntries) {
        why = "more than " + std::to_string(kMaxDatEntries) + " games";
        return false;
    }
    set_.games_.push_back(name);
    index = static_cast<std::uint32_t>(set_.games_.size() - 1);
    return true;
}

bool DatBuilder::addRom(std::uint32_t game, const RomFields& rom, std::string& why) {
    if (set_.entries_.size() >= kMaxDatEntries) {
        why = "more than " + std::to_string(kMaxDatEntries) + " entries";
        return false;
    }
    DatEntry entry;
    entry.game = game;
    // The index this file's info will have, since finish or fail appends it to files_ only after
    // the entries.
    entry.dat = static_cast<std::uint32_t>(set_.files_.size());
    if (!rom.hasName) {
        why = "an entry without a name";
        return false;
    }
    entry.name = rom.name;
    if (!rom.size.empty() && !parseSize(rom.size, entry.size)) {
        why = "size " + shown(rom.size) + " is not a number of bytes";
        return false;
    }
    // An empty field means the DAT gives no such hash and leaves the flag false; a malformed one
    // refuses the entry, which is not yet in the set.
    if (!rom.crc.empty() && !(entry.hasCrc = parseCrc(rom.crc, entry.crc32))) {
        why = "crc " + shown(rom.crc) + " is not a CRC32 of 8 hex digits";
        return false;
    }
    if (!rom.md5.empty() && !(entry.hasMd5 = parseHex(rom.md5, entry.md5))) {
        why = "md5 " + shown(rom.md5) + " is not 32 hex digits";
        return false;
    }
    if (!rom.sha1.empty() && !(entry.hasSha1 = parseHex(rom.sha1, entry.sha1))) {
        why = "sha1 " + shown(rom.sha1) + " is not 40 hex digits";
        return false;
    }
    set_.entries_.push_back(std::move(entry));
    return true;
}

void DatBuilder::finish() {
    info_.ok = true;
    info_.entries = set_.entries_.size() - firstEntry_;
    if (info_.name.empty()) info_.name = info_.path;
    set_.files_.push_back(info_);
    // Covers the entries of all files read so far, not just the new ones.
    set_.index();
}

// The indexes need no rebuild here: addGame and addRom leave them alone, so they still describe
// exactly the entries that remain.
void DatBuilder::fail(const std::string& why) {
    set_.entries_.resize(firstEntry_);
    set_.games_.resize(firstGame_);
    set_.games_.shrink_to_fit();
    info_.ok = false;
    info_.error = why;
    info_.name = info_.path;
    set_.files_.push_back(info_);
}

bool DatStream::fill() {
    // An error is final: once a read has failed, later calls do not try the source again.
    if (error_) return false;
    const std::int64_t left = source_.size() - position_;
    if (left <= 0) return false;
    length_ = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer_.size())));
    at_ = 0;
    error_ = source_.read(position_, ByteSpan(buffer_.data(), length_));
    if (error_) {
        // Leaves no buffered bytes, so read cannot hand out stale data after the failure.
        length_ = 0;
        return false;
    }
    position_ += static_cast<std::int64_t>(length_);
    return true;
}

// Returns less than count only at the end of the source or on an error; error() tells the two
// apart.
std::size_t DatStream::read(unsigned char* dest, std::size_t count) {
    std::size_t done = 0;
    while (done < count && (at_ < length_ || fill())) {
        const std::size_t n = std::min(count - done, length_ - at_);
        std::memcpy(dest + done, buffer_.data() + at_, n);
        at_ += n;
        done += n;
    }
    return done;
}

bool DatSet::read(ByteSource& source, const std::string& path) {
    DatBuilder builder(*this, path);
    if (source.size() > kMaxDatSize) {
        builder.fail("larger than " + std::to_string(kMaxDatSize) + " bytes");
        return false;
    }
    // The form, from the first byte past white space and a byte-order mark.
    DatForm form = DatForm::Text;
    {
        // A stream of its own, so the parser later starts again from the first byte. A 0xEF that
        // begins no complete byte-order mark stays in ch and selects the text form.
        DatStream probe(source);
        int ch = probe.get();
        if (ch == 0xEF && probe.get() == 0xBB && probe.get() == 0xBF) ch = probe.get();
        while (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') ch = probe.get();
        if (probe.error()) {
            builder.fail(probe.error().message());
            return false;
        }
        if (ch == '<') form = DatForm::Xml;
    }
    std::string why;
    DatStream in(source);
    bool read = false;
    if (form == DatForm::Xml && !readsXmlDats()) {
        why = kTextFormNote;
    } else {
        read = form == DatForm::Xml ? readXmlDat(in, builder, why) : readTextDat(in, builder, why);
    }
    // A failed read looks to the parser like a file cut short, so the source's own reason replaces
    // the parser's.
    if (!read && in.error()) why = in.error().message();
    if (!read) {
        builder.fail(why);
        return false;
    }
    builder.finish();
    return true;
}

void DatSet::addFailure(const std::string& path, const std::string& why) {
    DatFileInfo info;
    info.path = path;
    info.name = path;
    info.error = why;
    files_.push_back(info);
}

// Puts each entry that has a hash in exactly one index. Nothing is missed by this, because a match
// needs every hash the entry gives to agree, including the one it is filed under.
void DatSet::index() {
    byCrc_.clear();
    bySha1_.clear();
    byMd5_.clear();
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const DatEntry& e = entries_[i];
        if (e.hasCrc) {
            byCrc_.push_back(i);
        } else if (e.hasSha1) {
            bySha1_.push_back(i);
        } else if (e.hasMd5) {
            byMd5_.push_back(i);
        }
    }
    // Stable, so that entries of one key stay in the order of the files.
    std::stable_sort(byCrc_.begin(), byCrc_.end(), [&](std::uint32_t a, std::uint32_t b) { return entries_[a].crc32 < entries_[b].crc32; });
    std::stable_sort(bySha1_.begin(), bySha1_.end(), [&](std::uint32_t a, std::uint32_t b) { return entries_[a].sha1 < entries_[b].sha1; });
    std::stable_sort(byMd5_.begin(), byMd5_.end(), [&](std::uint32_t a, std::uint32_t b) { return entries_[a].md5 < entries_[b].md5; });
    byCrc_.shrink_to_fit();
}

// Relies on index() having run since entries_ last grew. The result may hold entries that agree on
// the indexed hash but differ in size or another hash, which forEachMatch filters out.
std::vector<std::uint32_t> DatSet::candidates(const HashSet& hashes) const {
    // Each index is sorted by its key: the entries of one key stand together.
    std::vector<std::uint32_t> found;
    auto gather = [&](const std::vector<std::uint32_t>& index, auto key, const auto& wanted) {
        // Binary search for the first entry whose key is not below the wanted one; the loop then
        // takes the run of equal keys.
        auto it = std::partition_point(index.begin(), index.end(), [&](std::uint32_t i) { return key(entries_[i]) < wanted; });
        for (; it != index.end() && key(entries_[*it]) == wanted; ++it) found.push_back(*it);
    };
    gather(byCrc_, [](const DatEntry& e) { return e.crc32; }, hashes.crc32);
    gather(bySha1_, [](const DatEntry& e) { return e.sha1; }, hashes.sha1);
    gather(byMd5_, [](const DatEntry& e) { return e.md5; }, hashes.md5);
    // Entry numbers follow reading order, so sorting them merges the finds of the three indexes
    // back into the order of the DAT files.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace d88
