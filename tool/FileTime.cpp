/*
 * Picks the date to record from SOURCE_DATE_EPOCH or the file, and turns either into local time by
 * the same conversion. A variable that is set but unusable is an error; the file's own time does
 * not take its place. sourceDateEpoch checks only the digits and their range, so a value it calls
 * Valid may still fail in fileDate when the system cannot convert it.
 */
#include "FileTime.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <sys/stat.h>

#include "LocalDate.h"

#ifdef _WIN32
#include "WidePath.h"
#endif

namespace d88 {
namespace {

bool localDate(std::time_t seconds, d88fs::Date& date) {
    std::tm parts{};
#ifdef _WIN32
    if (localtime_s(&parts, &seconds) != 0) return false;
#else
    if (localtime_r(&seconds, &parts) == nullptr) return false;
#endif
    date = d88::localDate(parts);
    return true;
}

// The seconds SOURCE_DATE_EPOCH holds: decimal digits only, as its
// definition asks, and no more than a 64-bit count holds.
bool epochSeconds(const char* epoch, long long& seconds) {
    seconds = 0;
    // The loop alone would accept an empty value as 0.
    if (*epoch == '\0') return false;
    for (const char* p = epoch; *p != '\0'; ++p) {
        // Tested before the multiplication, since signed overflow is undefined. The bound is
        // 922337203685477579: times ten plus 9 gives 9223372036854775799, which still fits.
        if (*p < '0' || *p > '9' || seconds > (0x7FFFFFFFFFFFFFFFLL - 9) / 10) return false;
        seconds = seconds * 10 + (*p - '0');
    }
    return true;
}

}  // namespace

Epoch sourceDateEpoch() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    long long seconds = 0;
    if (epoch == nullptr) return Epoch::Unset;
    return epochSeconds(epoch, seconds) ? Epoch::Valid : Epoch::Malformed;
}

bool fileDate(const std::string& path, d88fs::Date& date, std::string& why) {
    long long seconds = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        if (!epochSeconds(epoch, seconds) || !localDate(static_cast<std::time_t>(seconds), date)) {
            why = "SOURCE_DATE_EPOCH is not a date the system can convert";
            return false;
        }
        return true;
    }
#ifdef _WIN32
    struct _stat64 info {};
    const bool known = _wstat64(widePath(path).c_str(), &info) == 0;
#else
    struct stat info {};
    const bool known = ::stat(path.c_str(), &info) == 0;
#endif
    if (!known || !localDate(static_cast<std::time_t>(info.st_mtime), date)) {
        why = "cannot open: " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

}  // namespace d88
