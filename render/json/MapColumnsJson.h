// The columns of a map as the page's map documents write them, the disk
// map's (MapJson) and the difference map's (DiffMapJson) alike, so that one
// drawing reads both: [{keys: [[r, repeat], ...], shared}], left to right.
// For the report's own JSON writers only.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

#include "MapModel.h"

namespace d88 {

inline void writeMapColumns(rapidjson::Writer<rapidjson::StringBuffer>& out, const std::vector<MapColumn>& columns) {
    out.Key("columns");
    out.StartArray();
    for (const MapColumn& column : columns) {
        out.StartObject();
        out.Key("keys");
        out.StartArray();
        for (const SectorKey& k : column.keys) {
            out.StartArray();
            out.Int(k.r);
            out.Int(k.repeat);
            out.EndArray();
        }
        out.EndArray();
        out.Key("shared");
        out.Bool(column.shared);
        out.EndObject();
    }
    out.EndArray();
}

}  // namespace d88
