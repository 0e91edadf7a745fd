// The date a file put on a disk records, from the local time's broken-down
// fields (as localtime gives them, or the browser's Date): a leap second is
// recorded as second 59, since no format stores a 60th.
#pragma once

#include <ctime>

#include "FileSystem.h"

namespace d88 {

d88fs::Date localDate(const std::tm& parts);

}  // namespace d88
