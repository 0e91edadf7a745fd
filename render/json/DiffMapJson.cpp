/*
 * Builds the difference map model of one disk, then writes it into a string buffer as compact
 * JSON. Sectors and their headers go out as arrays without keys, so a reader depends on the place
 * of each value, and their states as one-bit masks that point into the states table near the
 * start. The model is built before any output, so a failed build yields no text at all. header()
 * and sector() write the innermost arrays, the public function what surrounds them.
 */
#include "DiffMapJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "DiffJson.h"
#include "DiffMapModel.h"
#include "DiffText.h"
#include "MapColumnsJson.h"
#include "MapWords.h"
#include "ReportWords.h"

namespace d88 {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The states table lists them in the enum's order.
unsigned maskOf(SectorState state) { return 1u << static_cast<unsigned>(state); }

// Writes nine values whose order is the format. The braced list compiles only while its seven
// fields share one type, since the loop deduces a single element type from it.
void header(Writer& out, const SectorEntry& e) {
    out.StartArray();
    for (unsigned v : {e.c, e.h, e.r, e.n, e.density, e.deleted, e.status}) out.Uint(v);
    out.Int(e.dataSize);
    out.Int64(e.dataOffset);
    out.EndArray();
}

// Fills five places in each case: null stands in for a missing header or for data that does not
// differ, so that later places do not shift.
void sector(Writer& out, const SectorDiff& s) {
    out.StartArray();
    // A state with enum value 2 goes out as 1 << 2, which is 4.
    out.Uint(maskOf(s.state));
    if (s.state == SectorState::OnlyInB) {
        out.Null();
    } else {
        header(out, s.a);
    }
    if (s.state == SectorState::OnlyInA) {
        out.Null();
    } else {
        header(out, s.b);
    }
    out.StartArray();
    for (const FieldChange& f : s.fields) out.String(sectorFieldName(f.field));
    out.EndArray();
    if (s.dataDiffers) {
        out.StartArray();
        out.Int(s.differingBytes);
        out.Int(s.firstOffset);
        out.EndArray();
    } else {
        out.Null();
    }
    out.EndArray();
}

}  // namespace

std::optional<std::string> renderDiffMapJson(const DiffReport& report, int disk) {
    std::optional<DiffMapModel> built;
    if (!buildDiffMapModel(report, disk, built)) return std::nullopt;
    const DiffMapModel& model = *built;
    rapidjson::StringBuffer buffer;
    Writer out(buffer);
    out.StartObject();
    out.Key("disk");
    out.Int(model.disk);
    out.Key("in_a");
    out.Bool(model.inA);
    out.Key("in_b");
    out.Bool(model.inB);
    out.Key("states");
    out.StartArray();
    // Bit i of a mask refers to entry i of this array, so kSectorStates has to run in the order of
    // the enum's values.
    for (SectorState state : kSectorStates) {
        const DiffStateLook& look = diffStateLook(state);
        out.StartObject();
        out.Key("code");
        out.String(sectorStateCode(state));
        out.Key("mark");
        out.String(look.mark);
        out.Key("colour");
        out.String(look.colour);
        out.EndObject();
    }
    out.EndArray();
    writeMapColumns(out, model.columns);
    out.Key("rows");
    out.StartArray();
    for (const DiffMapRow& row : model.rows) {
        out.StartObject();
        out.Key("track");
        out.Int(row.track);
        out.Key("cylinder");
        out.Int(cylinderOf(row.track));
        out.Key("head");
        out.Int(headOf(row.track));
        out.Key("kind");
        out.String(rowKindCode(row.kind));
        // A row of kind Neither enters neither branch and ends with the four common fields.
        if (row.kind == DiffRowKind::OnlyInA || row.kind == DiffRowKind::OnlyInB) {
            out.Key("sectors");
            out.Int(row.sectors);
        } else if (row.kind == DiffRowKind::Both) {
            out.Key("order_differs");
            out.Bool(row.orderDiffers);
            out.Key("cells");
            out.StartArray();
            for (const DiffMapCell& cell : row.cells) {
                out.StartArray();
                out.Int(cell.column);
                out.Uint(maskOf(cell.state));
                out.StartArray();
                for (const SectorDiff* s : cell.sectors) sector(out, *s);
                out.EndArray();
                out.EndArray();
            }
            out.EndArray();
        }
        out.EndObject();
    }
    out.EndArray();
    out.Key("counts");
    out.StartArray();
    // The counts come from the report, not from the model. The index is cast to unsigned, so disk
    // must not be negative.
    for (int count : countDifferences(report.disks[static_cast<std::size_t>(disk)]).sectors) out.Int(count);
    out.EndArray();
    out.Key("legend");
    out.StartObject();
    out.Key("states");
    out.StartArray();
    for (const DiffLegendEntry& entry : model.legend) out.String(sectorStateCode(entry.state));
    out.EndArray();
    out.EndObject();
    out.EndObject();
    // No newline is added, unlike in renderDiffJson.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace d88
