// The reader's own error conditions, as std::error_code values beside the
// system's: a failure travels as one error code from the source to the report.
#pragma once

#include <system_error>

namespace d88 {

enum class ImageError {
    NotAFile = 1,  // not a regular file or block device: reading it could block or mean nothing
    ShortRead,     // the source gave fewer bytes than it holds (a file shrunk while read)
    PastTheEnd,    // a read asked for bytes past the end of the source
};

const std::error_category& imageCategory();
std::error_code make_error_code(ImageError error);

}  // namespace d88

template <>
struct std::is_error_code_enum<d88::ImageError> : std::true_type {};
