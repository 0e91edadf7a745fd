// Writing Hu-BASIC: an entry's mode says its type (0x01 binary, 0x02 BASIC,
// 0x04 ASCII), its password byte is a space, binary and BASIC files record
// their size and ASCII files 0, the date is to the minute in BCD, and new
// clusters are the lowest free. Deletion: mode 0x00, clusters 0x00.
#include "AreaWrite.h"
#include "HuBasicLayout.h"

namespace d88fs {
namespace detail {
namespace {

// Years outside this range could not be told apart in two digits, so putDate clamps to it.
constexpr int kFirstYear = 1980, kLastYear = 2079;  // two BCD digits, under 80 for 20xx

// Packs two decimal digits into one byte, so 59 becomes 0x59; value must lie in 0 to 99, as larger
// tens would not fit the high nibble.
unsigned char bcd(int value) { return static_cast<unsigned char>((value / 10) << 4 | (value % 10)); }

// 0 for Sunday, by Sakamoto's method.
int weekday(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year.
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// An absent date leaves p untouched, which in makeEntry means five zero bytes. For 9 March 1985, p
// starts 0x85, 0x36, 0x09: the second byte is month 3 and weekday 6, Saturday.
void putDate(unsigned char* p, const Date& date) {
    if (!date.present) return;
    int year = date.year, month = date.month, day = date.day, hour = date.hour, minute = date.minute;
    // The commas keep all the assignments under the if, so a year out of range moves the whole
    // date to the nearest end: 1975 becomes 1 January 1980, 00:00.
    if (year < kFirstYear) year = kFirstYear, month = 1, day = 1, hour = minute = 0;
    if (year > kLastYear) year = kLastYear, month = 12, day = 31, hour = 23, minute = 59;
    p[0] = bcd(year % 100);
    p[1] = static_cast<unsigned char>(month << 4 | weekday(year, month, day));
    p[2] = bcd(day);
    p[3] = bcd(hour);
    p[4] = bcd(minute);
}

bool freeSlot(const unsigned char* p) { return p[hu::kMode] == hu::kNotAFile || p[hu::kMode] == hu::kUnused; }

void putLe16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

Bytes makeEntry(const Bytes& fields, const NewFile& file, int start, std::size_t size) {
    Bytes e(hu::kEntrySize, 0);
    e[hu::kMode] = static_cast<unsigned char>(file.type == FileType::Basic ? hu::kBas
                                              : file.type == FileType::Ascii ? hu::kAsc
                                                                             : hu::kBin);
    // Name and extension adjoin in the entry, so one copy can fill both; fields must not run past
    // the entry's end.
    std::copy(fields.begin(), fields.end(), e.begin() + hu::kName);
    e[hu::kPassword] = ' ';
    putLe16(e.data() + hu::kSize, static_cast<unsigned>(size));
    putLe16(e.data() + hu::kLoadAddress, file.type == FileType::Binary ? file.loadAddress : 0);
    putLe16(e.data() + hu::kExecAddress, file.type == FileType::Binary ? file.execAddress : 0);
    putDate(e.data() + hu::kDate, file.date);
    // Cluster 200 is stored as high 0, middle 1 and low 0x48, since 1 << 7 | 72 is 200.
    const auto c = static_cast<unsigned>(start);
    e[hu::kStartClusterHigh] = static_cast<unsigned char>(c >> 14);
    e[hu::kStartClusterMiddle] = static_cast<unsigned char>((c >> 7) & 0x7F);
    e[hu::kStartClusterLow] = static_cast<unsigned char>(c & 0x7F);
    return e;
}

// Only the mode byte changes; freeSlot then accepts the entry for reuse.
void kill(unsigned char* p) { p[hu::kMode] = hu::kNotAFile; }

// Leaves out only system clusters; whether a cluster is free is not checked here.
std::vector<int> lowestFirst(const Volume& volume) {
    std::vector<int> order;
    for (int c = volume.firstCluster; c < volume.firstCluster + volume.clusterCount; ++c) {
        if (!volume.system[static_cast<std::size_t>(c - volume.firstCluster)]) order.push_back(c);
    }
    return order;
}

constexpr AreaFormat kHuArea{hu::kEntrySize, hu::kNameSize, hu::kExtensionSize, freeSlot, makeEntry, kill,
                             lowestFirst, true, hu::kEndOfText};

void put(WriteTrace& device, Volume& volume, const std::vector<NewFile>& files, bool replace, ChangeResult& result) {
    putInArea(kHuArea, device, volume, files, replace, result);
}

void remove(WriteTrace& device, Volume& volume, const std::vector<std::size_t>& entries, bool force,
            ChangeResult& result) {
    removeFromArea(kHuArea, device, volume, entries, force, result);
}

}  // namespace

extern const Writer kHuBasicWriter = {"hu_basic", put, remove};

}  // namespace detail
}  // namespace d88fs
