/*
 * Streams a comparison report as JSON through function templates over the RapidJSON writer type,
 * so that one document() serves both a file and a string in memory. Control runs from document()
 * to disk() to track() to sectorDiff(), each adding a nested level with its keys in a fixed order.
 * A failed re-read of sectors in track() comes back as false through disk() and document(), with
 * objects and arrays left open, and both public functions report it. The sector vector made in
 * document() is passed down and used again for each track that needs it.
 */
#include "DiffJson.h"

#include <rapidjson/filewritestream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <vector>

#include "DiffText.h"
#include "HashJson.h"
#include "ReportWords.h"

namespace d88 {
namespace {

// A side that was read carries the disk count, any other the error text; the two keys do not occur
// together.
template <typename Writer>
void side(Writer& out, const DiffSide& s) {
    out.StartObject();
    out.Key("path");
    json::bytes(out, s.path);
    out.Key("status");
    out.String(imageStatusCode(s.status));
    if (s.status != ImageStatus::Ok) {
        out.Key("error");
        json::string(out, s.error.message());
    } else {
        out.Key("disks");
        out.Int(s.disks);
    }
    out.EndObject();
}

template <typename Writer>
void sector(Writer& out, const SectorEntry& e) {
    out.StartObject();
    out.Key("c");
    out.Uint(e.c);
    out.Key("h");
    out.Uint(e.h);
    out.Key("r");
    out.Uint(e.r);
    out.Key("n");
    out.Uint(e.n);
    out.Key("density");
    out.Uint(e.density);
    out.Key("deleted");
    out.Uint(e.deleted);
    out.Key("status");
    out.Uint(e.status);
    out.Key("data_size");
    out.Int(e.dataSize);
    out.Key("data_offset");
    out.Int64(e.dataOffset);
    out.EndObject();
}

// Keys a and b are written for each state, so a reader finds null, not a gap, for the image
// without the sector: with OnlyInA, a holds the header and b is null.
template <typename Writer>
void sectorDiff(Writer& out, const SectorDiff& s) {
    out.StartObject();
    out.Key("state");
    out.String(sectorStateCode(s.state));
    out.Key("a");
    if (s.state == SectorState::OnlyInB) {
        out.Null();
    } else {
        sector(out, s.a);
    }
    out.Key("b");
    if (s.state == SectorState::OnlyInA) {
        out.Null();
    } else {
        sector(out, s.b);
    }
    out.Key("fields");
    out.StartArray();
    // With no changed field this leaves an empty array, not null as data does below.
    for (const FieldChange& f : s.fields) {
        out.StartObject();
        out.Key("field");
        out.String(sectorFieldName(f.field));
        out.Key("a");
        out.Int(f.a);
        out.Key("b");
        out.Int(f.b);
        out.EndObject();
    }
    out.EndArray();
    out.Key("data");
    // The byte count and offset are written only under this flag; without it data is null.
    if (s.dataDiffers) {
        out.StartObject();
        out.Key("differing_bytes");
        out.Int(s.differingBytes);
        out.Key("first_offset");
        out.Int(s.firstOffset);
        out.EndObject();
    } else {
        out.Null();
    }
    out.EndObject();
}

// Fetches the track's sectors only when some of them differ; false when an
// image cannot be read again for them.
template <typename Writer>
bool track(Writer& out, const DiffReport& report, const DiskDiff& d, const TrackDiff& t, std::vector<SectorDiff>& sectors) {
    out.StartObject();
    out.Key("index");
    out.Int(t.index);
    out.Key("presence");
    out.String(presenceCode(t.presence));
    out.Key("sectors_a");
    out.Int(t.sectorsA);
    out.Key("sectors_b");
    out.Int(t.sectorsB);
    out.Key("order_differs");
    out.Bool(t.orderDiffers);
    out.Key("same_sectors");
    out.Int(t.sameSectors());
    out.Key("sectors");
    out.StartArray();
    // The array stays empty for a track held by one image only, and for one listed just because
    // its order differs.
    if (t.presence == TrackPresence::Both && t.differs()) {
        // Returns with the array and the object still open, so the callers must stop writing and
        // pass the false on.
        if (!report.sectors(d, t, sectors)) return false;
        for (const SectorDiff& s : sectors) {
            // Unchanged sectors are skipped: a track of 16 sectors with one changed gives an array
            // of one entry.
            if (s.state != SectorState::Same) sectorDiff(out, s);
        }
    }
    out.EndArray();
    out.EndObject();
    return true;
}

// Returns false as soon as one track does, leaving its own array and object unclosed.
template <typename Writer>
bool disk(Writer& out, const DiffReport& report, const DiskDiff& d, std::vector<SectorDiff>& sectors) {
    out.StartObject();
    out.Key("index");
    out.Int(d.index);
    out.Key("in_a");
    out.Bool(d.inA);
    out.Key("in_b");
    out.Bool(d.inB);
    out.Key("differs");
    out.Bool(d.differs());
    out.Key("header");
    out.StartArray();
    for (const DiskFieldChange& f : d.header) {
        out.StartObject();
        out.Key("field");
        out.String(diskFieldName(f.field));
        out.Key("a");
        // A changed name is kept in nameA and nameB as raw bytes; the other fields use the numbers
        // a and b.
        if (f.field == DiskField::Name) {
            json::bytes(out, f.nameA);
        } else {
            out.Uint(f.a);
        }
        out.Key("b");
        if (f.field == DiskField::Name) {
            json::bytes(out, f.nameB);
        } else {
            out.Uint(f.b);
        }
        out.EndObject();
    }
    out.EndArray();
    // Only the tracks that differ or hold their sectors in another order.
    out.Key("tracks");
    out.StartArray();
    for (const TrackDiff& t : d.tracks) {
        // The && keeps track() from running on a track that neither differs nor is reordered, so
        // false here comes only from a failed re-read.
        if ((t.differs() || t.orderDiffers) && !track(out, report, d, t, sectors)) return false;
    }
    out.EndArray();
    out.EndObject();
    return true;
}

template <typename Writer>
void file(Writer& out, const FileDiff& f) {
    // Indexed by the enum's numeric value, so the strings must follow the enum in order and
    // number: value 1 gives only_in_b.
    static const char* const kPresence[] = {"only_in_a", "only_in_b", "data_differs"};
    out.StartObject();
    out.Key("disk");
    out.Int(f.disk);
    out.Key("output_name");
    out.String(f.path.data(), static_cast<rapidjson::SizeType>(f.path.size()));
    out.Key("state");
    out.String(kPresence[static_cast<int>(f.presence)]);
    // A negative size goes out as null, while 0 stays a number: sizes -1 and 0 give size_a null
    // and size_b 0.
    for (const auto& [key, size] : {std::pair{"size_a", f.sizeA}, std::pair{"size_b", f.sizeB}}) {
        out.Key(key);
        if (size < 0) {
            out.Null();
        } else {
            out.Int64(size);
        }
    }
    out.Key("differing_bytes");
    out.Int64(f.differingBytes);
    out.Key("first_offset");
    out.Int64(f.firstOffset);
    out.EndObject();
}

template <typename Writer>
void cut(Writer& out, const CutDiff& c) {
    out.StartObject();
    out.Key("name");
    out.String(c.cut.name);
    struct Side {
        const char* key;
        CutStatus status;
        std::int64_t read;
    };
    // Both sides go through one loop, so a and b get the same keys in the same order.
    for (const Side& s : {Side{"a", c.statusA, c.bytesReadA}, Side{"b", c.statusB, c.bytesReadB}}) {
        const auto& [key, status, read] = s;
        out.Key(key);
        out.StartObject();
        out.Key("outcome");
        out.String(cutStatusCode(status));
        out.Key("bytes_read");
        out.Int64(read);
        out.EndObject();
    }
    out.Key("differing_bytes");
    out.Int(c.differingBytes);
    out.Key("first_offset");
    out.Int(c.firstOffset);
    out.EndObject();
}

// Fields are written in the order the README lists them, straight to the
// output: no tree of the document is ever built. The verdicts and counts
// come from the report, the sectors a track at a time; false when an image
// cannot be read again for them, the document then cut off there.
template <typename Writer>
bool document(Writer& out, const DiffReport& report) {
    out.StartObject();
    out.Key("format_version");
    out.Int(kDiffJsonFormatVersion);
    out.Key("program");
    out.String("d88diff");
    out.Key("version");
    out.String(D88_VERSION);
    out.Key("a");
    side(out, report.a);
    out.Key("b");
    side(out, report.b);
    // When the report is not ok the document ends after the two sides and the result is still
    // true: it is a complete document without the comparison keys.
    if (report.ok()) {
        out.Key("differs");
        out.Bool(report.differs());
        out.Key("disks");
        out.StartArray();
        std::vector<SectorDiff> sectors;
        for (const DiskDiff& d : report.disks) {
            if (!disk(out, report, d, sectors)) return false;
        }
        out.EndArray();
        // Only the cuts that differ.
        out.Key("cuts");
        out.StartArray();
        for (const CutDiff& c : report.cuts) {
            if (c.differs()) cut(out, c);
        }
        out.EndArray();
        out.Key("files");
        out.StartArray();
        for (const FileDiff& f : report.files) file(out, f);
        out.EndArray();
    }
    out.EndObject();
    return true;
}

}  // namespace

bool writeDiffJson(std::FILE* out, const DiffReport& report) {
    // The stream keeps a pointer to this buffer, so it must outlive the stream; it takes 64 KiB of
    // the stack.
    char buffer[64 * 1024];
    rapidjson::FileWriteStream stream(out, buffer, sizeof buffer);
    rapidjson::Writer<rapidjson::FileWriteStream> json(stream);
    const bool whole = document(json, report);
    // The closing newline is put only after a whole document; one that was cut off ends without
    // it.
    if (whole) stream.Put('\n');
    // The stream does not write out its buffer when destroyed, so this is needed on both paths,
    // also after a failure.
    stream.Flush();
    return whole;
}

std::optional<std::string> renderDiffJson(const DiffReport& report) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    // Unlike writeDiffJson, which leaves the partial text in the file, this drops it.
    if (!document(json, report)) return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace d88
