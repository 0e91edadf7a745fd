/*
 * Copies broken-down time into a file system date; tm_year counts from 1900 and tm_mon from 0, so
 * 95 and 0 become 1995 and 1.
 */
#include "LocalDate.h"

namespace d88 {

d88fs::Date localDate(const std::tm& parts) {
    d88fs::Date date;
    date.present = true;
    date.year = parts.tm_year + 1900;
    date.month = parts.tm_mon + 1;
    date.day = parts.tm_mday;
    date.hour = parts.tm_hour;
    date.minute = parts.tm_min;
    date.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    return date;
}

}  // namespace d88
