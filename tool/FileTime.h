// The date a file put on a disk records: SOURCE_DATE_EPOCH when it is set,
// so that an image can be made reproducibly, else the file's modification
// time; in local time, as the machines recorded it (TZ decides).
#pragma once

#include <string>

#include "FileSystem.h"

namespace d88 {

// Whether SOURCE_DATE_EPOCH is set, and when it is, whether it is a number
// of seconds: decimal digits only.
enum class Epoch { Unset, Valid, Malformed };
Epoch sourceDateEpoch();

// The date, or false with why when the file's time cannot be had.
bool fileDate(const std::string& path, d88fs::Date& date, std::string& why);

}  // namespace d88
