#include "JsonReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ErrorText.h"
#include "Printable.h"

namespace d88 {
namespace {

using json = nlohmann::ordered_json;

// Image bytes are often Shift_JIS and JSON strings must be UTF-8: the bytes
// go out as hex, beside a printable rendering for people.
json bytesField(const std::string& bytes) {
    std::string hex;
    for (const char ch : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(ch));
        hex += pair;
    }
    return {{"hex", hex}, {"text", printable(bytes)}};
}

const char* oddityCode(TrackOddity oddity) {
    switch (oddity) {
        case TrackOddity::EntryInsideHeader: return "entry_inside_header";
        case TrackOddity::NoSectorHeader: return "no_sector_header";
        case TrackOddity::MissingSector: return "missing_sector";
        case TrackOddity::RepeatedSector: return "repeated_sector";
        case TrackOddity::ExtraSector: return "extra_sector";
        case TrackOddity::OtherSizeCode: return "other_size_code";
        case TrackOddity::OtherId: return "other_id";
        case TrackOddity::MoreThanListed: return "more_than_listed";
    }
    return "";
}

const char* reasonCode(const SectorLookup& lookup) {
    switch (lookup.status) {
        case Lookup::TrackAbsent: return "track_absent";
        case Lookup::NotFound: return "sector_not_found";
        case Lookup::CutShort: return "data_cut_short";
        case Lookup::ReadError: return "read_error";
        case Lookup::Found: break;
    }
    return "sector_short";
}

const char* statusCode(CutStatus status) {
    switch (status) {
        case CutStatus::Whole: return "whole";
        case CutStatus::Short: return "short";
        case CutStatus::NotWritten: return "not_written";
    }
    return "";
}

json sectorJson(const SectorReport& s, const std::vector<CutReport>& cuts) {
    json names = json::array();
    for (int i : s.cuts) names.push_back(cuts[static_cast<std::size_t>(i)].cut.name);
    const SectorEntry& e = s.entry;
    return {{"c", e.c},           {"h", e.h},
            {"r", e.r},           {"n", e.n},
            {"sector_count", e.count},
            {"density", e.density},
            {"deleted", e.deleted},
            {"status", e.status},
            {"data_size", e.dataSize},
            {"data_offset", e.dataOffset},
            {"data_present", e.available},
            {"repeated", s.repeated},
            {"other_id", s.otherId},
            {"other_size_code", s.otherSizeCode},
            {"short_data", s.shortData},
            {"cuts", names}};
}

json trackJson(const TrackReport& t, const std::vector<CutReport>& cuts) {
    json out = {{"index", t.index}, {"entry", t.entry}, {"cylinder", t.cylinder()}, {"head", t.head()},
                {"state", t.pastDiskSize ? "past_disk_size" : "present"}};
    if (t.pastDiskSize) return out;
    json oddities = json::array();
    for (TrackOddity oddity : t.oddities) oddities.push_back(oddityCode(oddity));
    json sectors = json::array();
    for (const SectorReport& s : t.sectors) sectors.push_back(sectorJson(s, cuts));
    out["standard"] = t.oddities.empty();
    out["in_order"] = t.inOrder;
    out["oddities"] = oddities;
    out["missing_sectors"] = t.missing;
    out["repeated_sectors"] = t.repeated;
    out["extra_sectors"] = t.extra;
    out["sectors"] = sectors;
    return out;
}

json diskJson(const DiskReport& d, const std::vector<CutReport>& cuts) {
    json tracks = json::array();
    for (const TrackReport& t : d.tracks) tracks.push_back(trackJson(t, cuts));
    return {{"index", d.index},
            {"offset", d.offset},
            {"size_field", d.sizeField},
            {"bytes_present", d.bytesPresent},
            {"size_agrees", d.sizeAgrees()},
            {"size_past_int_max", d.sizePastIntMax},
            {"media_type", d.mediaType},
            {"write_protect", d.writeProtect},
            {"name", bytesField(d.name)},
            {"tracks", tracks}};
}

json addressJson(const SectorAddress& a) { return {{"track", a.track}, {"c", a.c}, {"h", a.h}, {"r", a.r}, {"n", a.n}}; }

json cutJson(const CutReport& report) {
    const Cut& cut = report.cut;
    const CutOutcome& o = report.outcome;
    json sectors = json::array();
    for (const UsedSector& used : o.sectors) {
        json sector = addressJson(used.address);
        sector["data_offset"] = used.dataOffset;
        sectors.push_back(sector);
    }
    json out = {{"name", cut.name},
                {"start", addressJson({cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode})},
                {"skip", cut.skip},
                {"length", cut.length},
                {"outcome", statusCode(o.status)},
                {"bytes_read", o.bytesRead},
                {"first_unread", nullptr},
                {"sectors", sectors}};
    if (o.status != CutStatus::Whole) {
        json unread = addressJson(o.firstUnread);
        unread["reason"] = reasonCode(o.why);
        if (o.why.status == Lookup::Found || o.why.status == Lookup::CutShort) {
            unread["data_size"] = o.why.sector.dataSize;
            unread["data_present"] = o.why.sector.available;
        }
        out["first_unread"] = unread;
    }
    return out;
}

json imageJson(const ImageReport& image) {
    static const char* const kStatus[] = {"ok", "cannot_open", "cannot_read"};
    json out = {{"path", bytesField(image.name)}, {"status", kStatus[static_cast<int>(image.status)]}};
    if (image.status != ImageStatus::Ok) {
        out["error"] = errorText(image.error);
        return out;
    }
    json disks = json::array();
    for (const DiskReport& d : image.disks) disks.push_back(diskJson(d, image.cuts));
    json cuts = json::array();
    for (const CutReport& c : image.cuts) cuts.push_back(cutJson(c));
    out["size"] = image.size;
    out["disks"] = disks;
    out["cuts"] = cuts;
    return out;
}

}  // namespace

std::string renderJson(const std::vector<ImageReport>& images) {
    json list = json::array();
    for (const ImageReport& image : images) list.push_back(imageJson(image));
    const json document = {
        {"format_version", kJsonFormatVersion}, {"program", "d88info"}, {"version", D88_VERSION}, {"images", list}};
    return document.dump(1) + "\n";
}

}  // namespace d88
