#include "ShiftJis.h"

#include <emscripten/emscripten.h>

// The browser's own Shift_JIS decoder (the WHATWG one, which is CP932): the
// C library's converter would bring its tables into the page.
EM_JS(int, decodeShiftJisPair, (int lead, int trail, char* out), {
    try {
        const text = new TextDecoder('shift_jis', {fatal: true}).decode(new Uint8Array([lead, trail]));
        const bytes = new TextEncoder().encode(text);
        if (Array.from(text).length !== 1 || bytes.length > 4) return 0;
        HEAPU8.set(bytes, out);
        return bytes.length;
    } catch (e) {
        return 0;
    }
});

namespace d88fs {

std::string shiftJisPair(unsigned char lead, unsigned char trail) {
    char utf8[4];
    const int length = decodeShiftJisPair(lead, trail, utf8);
    return std::string(utf8, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace d88fs
