// The table of the formats, in the order detection tries them: FAT12
// first, since its boot sector says most about itself. A format's row is
// defined in its own file.
#include "Format.h"

namespace d88fs {

namespace detail {
extern const Format kFat12, kN88Basic, kHuBasic;
}

const std::vector<const Format*>& formats() {
    static const std::vector<const Format*> table = {
        &detail::kFat12,
        &detail::kN88Basic,
        &detail::kHuBasic,
    };
    return table;
}

const Format* findFormat(const std::string& code) {
    for (const Format* format : formats()) {
        if (code == format->code) return format;
    }
    return nullptr;
}

const char* formatCode(const Format* format) { return format != nullptr ? format->code : "none"; }

}  // namespace d88fs
