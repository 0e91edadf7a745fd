// The JSON fields of an image's hashes and DAT matches, written through the
// report's RapidJSON writer.
#pragma once

#include <rapidjson/rapidjson.h>

#include <vector>

#include "DatFile.h"
#include "DatMatch.h"
#include "Hashes.h"
#include "JsonFields.h"
#include "ReportWords.h"

namespace d88::json {

// {"size", "crc32", "md5", "sha1"}
template <typename Writer>
void hashes(Writer& out, const HashSet& set) {
    out.StartObject();
    out.Key("size");
    out.Int64(set.size);
    out.Key("crc32");
    string(out, hexOf(set.crc32));
    out.Key("md5");
    string(out, hexOf(set.md5));
    out.Key("sha1");
    string(out, hexOf(set.sha1));
    out.EndObject();
}

template <typename Writer>
void matches(Writer& out, const std::vector<DatMatch>& list) {
    out.StartArray();
    for (const DatMatch& m : list) {
        out.StartObject();
        out.Key("entry");
        bytes(out, m.entry);
        out.Key("game");
        bytes(out, m.game);
        out.Key("dat");
        bytes(out, m.dat);
        out.Key("dat_path");
        bytes(out, m.datPath);
        out.Key("how");
        out.String(matchKindCode(m.kind));
        out.Key("crc32_only");
        out.Bool(m.crc32Only);
        // The header fields that differ from what the entry holds.
        out.Key("differs");
        out.StartArray();
        if (m.kind == MatchKind::DiskWriteProtectCleared) {
            out.StartObject();
            out.Key("field");
            out.String("write_protect");
            out.Key("image");
            out.Int(m.writeProtect);
            out.Key("entry");
            out.Int(0);
            out.EndObject();
        }
        out.EndArray();
        out.EndObject();
    }
    out.EndArray();
}

// The DAT files given, each with path, status, and name and entries or error.
template <typename Writer>
void datFiles(Writer& out, const std::vector<DatFileInfo>& files) {
    out.StartArray();
    for (const DatFileInfo& file : files) {
        out.StartObject();
        out.Key("path");
        bytes(out, file.path);
        out.Key("status");
        out.String(file.ok ? "ok" : "cannot_read");
        if (file.ok) {
            out.Key("name");
            bytes(out, file.name);
            out.Key("entries");
            out.Uint64(file.entries);
        } else {
            // Its words may quote bytes of the file, which need not be UTF-8.
            out.Key("error");
            string(out, printable(file.error));
        }
        out.EndObject();
    }
    out.EndArray();
}

}  // namespace d88::json
