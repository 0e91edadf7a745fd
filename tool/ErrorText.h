// The words for a system error code that the reader or a source reports.
#pragma once

#include <string>

namespace d88 {

std::string errorText(int code);

}  // namespace d88
