/*
 * Gives kNotAFile its own words and leaves other codes to the system.
 */
#include "ErrorText.h"

#include <system_error>

#include "ByteSource.h"

namespace d88 {

std::string errorText(int code) {
    if (code == kNotAFile) return "not a regular file or block device";
    return std::generic_category().message(code);
}

}  // namespace d88
