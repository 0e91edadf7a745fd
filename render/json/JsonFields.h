// The JSON fields every document writes alike, through a RapidJSON writer.
#pragma once

#include <rapidjson/rapidjson.h>

#include <string>

#include "HexText.h"
#include "Printable.h"

namespace d88::json {

template <typename Writer>
void string(Writer& out, const std::string& text) {
    out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Bytes from outside (names in a DAT, paths) as {"hex", "text"}, as the
// report writes image bytes.
template <typename Writer>
void bytes(Writer& out, const std::string& raw) {
    out.StartObject();
    out.Key("hex");
    string(out, hexOf(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    out.Key("text");
    string(out, printable(raw));
    out.EndObject();
}

}  // namespace d88::json
