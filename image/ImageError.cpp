/*
 * Gives the reader's own failures a std::error_category, so that an ImageError converts to a
 * std::error_code with a readable message, as system errors have.
 */
#include "ImageError.h"

#include <string>

namespace d88 {
namespace {

class ImageCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "d88"; }
    std::string message(int condition) const override {
        switch (static_cast<ImageError>(condition)) {
            case ImageError::NotAFile: return "not a regular file or block device";
            case ImageError::ShortRead: return "the file ended before its known size";
            case ImageError::PastTheEnd: return "a read past the end of the image";
        }
        return "unknown error";
    }
};

}  // namespace

const std::error_category& imageCategory() {
    // Error codes compare their categories by address, so every caller must get this one object,
    // built on the first call.
    static const ImageCategory category;
    return category;
}

std::error_code make_error_code(ImageError error) { return {static_cast<int>(error), imageCategory()}; }

}  // namespace d88
