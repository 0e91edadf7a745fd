// What the SVG maps write their text with: XML escapes and attributes.
#pragma once

#include <string>

namespace d88 {

// Text as XML character data or an attribute value.
inline std::string escapeXml(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

// ` name="value"`
inline std::string attr(const char* name, int value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

}  // namespace d88
