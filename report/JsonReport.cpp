/*
 * Turns finished reports into a JSON document, with one function per level from the image down to
 * the sector. Keys appear in the order they are assigned, since the ordered JSON type is used.
 * That type keeps an object's members in a vector, so a reference to a member may dangle once
 * another key is added to the same object; each nested array is therefore filled before the next
 * key is set. Bytes taken from an image go through bytesField.
 */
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
        // The cast matters where char is signed: byte 0x83 would otherwise widen to ffffff83, and
        // the three-byte buffer would keep just ff.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(ch));
        hex += pair;
    }
    json out = json::object();
    out["hex"] = std::move(hex);
    out["text"] = printable(bytes);
    return out;
}

// These strings are part of the output format, so a changed one breaks programs that read it. The
// empty string after the switch is reached only by a value outside the enum.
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

// Meant for a cut that is not whole. Found then means that the sector was there but did not give
// the bytes the cut needed, hence the answer after the switch.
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

// Objects are filled field by field and arrays by moves: the library's
// initializer lists copy every value, which costs most of the time on a disk
// of a thousand sectors.
json sectorJson(const SectorReport& s, const std::vector<CutReport>& cuts) {
    const SectorEntry& e = s.entry;
    json out = json::object();
    out["c"] = e.c;
    out["h"] = e.h;
    out["r"] = e.r;
    out["n"] = e.n;
    out["sector_count"] = e.count;
    out["density"] = e.density;
    out["deleted"] = e.deleted;
    out["status"] = e.status;
    out["data_size"] = e.dataSize;
    out["data_offset"] = e.dataOffset;
    out["data_present"] = e.available;
    out["repeated"] = s.repeated;
    out["other_id"] = s.otherId;
    out["other_size_code"] = s.otherSizeCode;
    out["short_data"] = s.shortData;
    // The last key of the object, so the reference stays good while the names are added.
    json& names = out["cuts"] = json::array();
    // Names stand in for indices, so cuts must be the list of the same image that the indices were
    // made for.
    for (int i : s.cuts) names.push_back(cuts[static_cast<std::size_t>(i)].cut.name);
    return out;
}

json trackJson(const TrackReport& t, const std::vector<CutReport>& cuts) {
    json out = json::object();
    out["index"] = t.index;
    out["entry"] = t.entry;
    out["cylinder"] = t.cylinder();
    out["head"] = t.head();
    out["state"] = t.pastDiskSize ? "past_disk_size" : "present";
    // A track past the disk size ends here, so readers must look at state before expecting the
    // keys below.
    if (t.pastDiskSize) return out;
    out["standard"] = t.oddities.empty();
    out["in_order"] = t.inOrder;
    // Filled before missing_sectors is added, as a new key may move the array this refers to.
    json& oddities = out["oddities"] = json::array();
    for (TrackOddity oddity : t.oddities) oddities.push_back(oddityCode(oddity));
    out["missing_sectors"] = t.missing;
    out["repeated_sectors"] = t.repeated;
    out["extra_sectors"] = t.extra;
    json& sectors = out["sectors"] = json::array();
    for (const SectorReport& s : t.sectors) sectors.push_back(sectorJson(s, cuts));
    return out;
}

// The cuts are only passed down, for the sectors to look up their names in.
json diskJson(const DiskReport& d, const std::vector<CutReport>& cuts) {
    json out = json::object();
    out["index"] = d.index;
    out["offset"] = d.offset;
    out["size_field"] = d.sizeField;
    out["bytes_present"] = d.bytesPresent;
    out["size_agrees"] = d.sizeAgrees();
    out["size_past_int_max"] = d.sizePastIntMax;
    out["media_type"] = d.mediaType;
    out["write_protect"] = d.writeProtect;
    out["name"] = bytesField(d.name);
    json& tracks = out["tracks"] = json::array();
    for (const TrackReport& t : d.tracks) tracks.push_back(trackJson(t, cuts));
    return out;
}

json addressJson(const SectorAddress& a) {
    json out = json::object();
    out["track"] = a.track;
    out["c"] = a.c;
    out["h"] = a.h;
    out["r"] = a.r;
    out["n"] = a.n;
    return out;
}

// The start is where the cut's definition begins, while sectors lists what was in fact read, in
// the order the outcome holds it.
json cutJson(const CutReport& report) {
    const Cut& cut = report.cut;
    const CutOutcome& o = report.outcome;
    json out = json::object();
    out["name"] = cut.name;
    out["start"] = addressJson({cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode});
    out["skip"] = cut.skip;
    out["length"] = cut.length;
    out["outcome"] = statusCode(o.status);
    out["bytes_read"] = o.bytesRead;
    // Stays null for a whole cut, so the key is there either way. The reference must not be used
    // once sectors is added below.
    json& unread = out["first_unread"] = nullptr;
    if (o.status != CutStatus::Whole) {
        unread = addressJson(o.firstUnread);
        unread["reason"] = reasonCode(o.why);
        // Only these two results come with a sector whose sizes mean something; for an absent
        // track or a sector not found both keys are left out.
        if (o.why.status == Lookup::Found || o.why.status == Lookup::CutShort) {
            unread["data_size"] = o.why.sector.dataSize;
            unread["data_present"] = o.why.sector.available;
        }
    }
    json& sectors = out["sectors"] = json::array();
    for (const UsedSector& used : o.sectors) {
        json sector = addressJson(used.address);
        sector["data_offset"] = used.dataOffset;
        sectors.push_back(std::move(sector));
    }
    return out;
}

json imageJson(const ImageReport& image) {
    // Indexed by the value of ImageStatus, so the order must match the enum: CannotRead is 2 and
    // gives cannot_read. A new status needs its string here.
    static const char* const kStatus[] = {"ok", "cannot_open", "cannot_read"};
    json out = json::object();
    out["path"] = bytesField(image.name);
    out["status"] = kStatus[static_cast<int>(image.status)];
    // A failed image has only path, status and error; size, disks and cuts are missing rather than
    // empty.
    if (image.status != ImageStatus::Ok) {
        out["error"] = errorText(image.error);
        return out;
    }
    out["size"] = image.size;
    // Filled before cuts is added to the same object, which could move this array.
    json& disks = out["disks"] = json::array();
    for (const DiskReport& d : image.disks) disks.push_back(diskJson(d, image.cuts));
    json& cuts = out["cuts"] = json::array();
    for (const CutReport& c : image.cuts) cuts.push_back(cutJson(c));
    return out;
}

}  // namespace

// An empty list of images still gives a full document, with an empty images array.
std::string renderJson(const std::vector<ImageReport>& images) {
    json document = json::object();
    document["format_version"] = kJsonFormatVersion;
    document["program"] = "d88info";
    document["version"] = D88_VERSION;
    json& list = document["images"] = json::array();
    for (const ImageReport& image : images) list.push_back(imageJson(image));
    // Without an indent argument, dump writes everything on one line. It throws on a string that
    // is not valid UTF-8, which is why names from an image must not be stored as raw bytes.
    return document.dump() + "\n";
}

}  // namespace d88
