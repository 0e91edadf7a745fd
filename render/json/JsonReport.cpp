/*
 * Writes image reports as one JSON document, either to a file image by image or into a string.
 * ReportWriter holds the layout: documentStart() opens the object and the images array, image()
 * adds one element and goes down through disks, tracks, sectors, file systems and cuts, and
 * documentEnd() closes both. JsonStream spreads these three calls over its constructor, add() and
 * finish(), which must come in that order, while renderJson() makes them in one go, so both share
 * one layout. Hashes and matches sit in lists of their own, paired by index with the disks, files
 * or cuts they belong to.
 */
#include "JsonReport.h"

#include <cstdio>

#include <rapidjson/filewritestream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "CutWords.h"
#include "HashJson.h"
#include "Printable.h"
#include "ReportWords.h"

namespace d88 {
namespace {

// Fields are written in the order the README lists them, straight to the
// output: no tree of the document is ever built.
template <typename Writer>
class ReportWriter {
public:
    explicit ReportWriter(Writer& out) : out_(out) {}

    // Leaves the outer object and the images array open for image() to add to. A null dats leaves
    // the key out, while an empty list gives an empty array.
    void documentStart(const std::vector<DatFileInfo>* dats) {
        out_.StartObject();
        field("format_version", kJsonFormatVersion);
        field("program", "d88info");
        field("version", D88_VERSION);
        if (dats != nullptr) {
            key("dats");
            json::datFiles(out_, *dats);
        }
        key("images");
        out_.StartArray();
    }

    // Closes the two levels documentStart() opened, so each image() must have finished its own
    // object before.
    void documentEnd() {
        out_.EndArray();
        out_.EndObject();
    }

    void image(const ImageReport& image) {
        out_.StartObject();
        key("path");
        bytes(image.name);
        field("status", imageStatusCode(image.status));
        // An image that could not be read has just path, status and error. This early exit has to
        // close the object itself, or the next image would be nested in it.
        if (image.status != ImageStatus::Ok) {
            field("error", image.error.message());
            out_.EndObject();
            return;
        }
        field("size", image.size);
        // Without hashes the key is left out, not set to null; matches below follow the same rule.
        if (image.hashes) {
            key("hashes");
            json::hashes(out_, image.hashes->file);
        }
        if (image.matches) {
            key("matches");
            json::matches(out_, image.matches->file);
        }
        key("disks");
        out_.StartArray();
        // Passes the index and not the disk alone, since disk() also needs it to find the hashes
        // and matches of that disk.
        for (std::size_t i = 0; i < image.disks.size(); ++i) disk(image, i);
        out_.EndArray();
        key("cuts");
        out_.StartArray();
        for (std::size_t i = 0; i < image.cuts.size(); ++i) cut(image, i);
        out_.EndArray();
        out_.EndObject();
    }

private:
    void key(const char* name) { out_.Key(name); }
    // The overloads choose the JSON type from the C++ type, so field() can serve numbers, flags
    // and text alike.
    void value(int v) { out_.Int(v); }
    void value(unsigned v) { out_.Uint(v); }
    void value(std::int64_t v) { out_.Int64(v); }
    void value(bool v) { out_.Bool(v); }
    // Needed for literals: without this overload a const char* would convert to bool before
    // std::string, and the text would go out as true.
    void value(const char* v) { out_.String(v); }
    void value(const std::string& v) { out_.String(v.data(), static_cast<rapidjson::SizeType>(v.size())); }
    // Taking v by reference keeps a literal an array here; it decays to a pointer when value() is
    // chosen.
    template <typename T>
    void field(const char* name, const T& v) {
        key(name);
        value(v);
    }
    void numbers(const char* name, const std::vector<int>& list) {
        key(name);
        out_.StartArray();
        for (int n : list) out_.Int(n);
        out_.EndArray();
    }

    // Image bytes are often Shift_JIS and JSON strings must be UTF-8: the
    // bytes go out as hex, beside a printable rendering for people.
    void bytes(const std::string& raw) { json::bytes(out_, raw); }

    // Needs the image's cuts because the sector records only their indices.
    void sector(const SectorReport& s, const std::vector<CutResult>& cuts) {
        const SectorEntry& e = s.entry;
        out_.StartObject();
        field("c", unsigned{e.c});
        field("h", unsigned{e.h});
        field("r", unsigned{e.r});
        field("n", unsigned{e.n});
        field("sector_count", e.count);
        field("density", unsigned{e.density});
        field("deleted", unsigned{e.deleted});
        field("status", unsigned{e.status});
        field("data_size", e.dataSize);
        field("data_offset", e.dataOffset);
        field("data_present", e.available);
        field("repeated", s.repeated());
        field("other_id", s.otherId);
        field("other_size_code", s.otherSizeCode);
        field("short_data", s.shortData);
        key("cuts");
        out_.StartArray();
        // An entry is an index into cuts and goes out as the name: with s.cuts holding 0 and 2,
        // the names of the first and third cut are listed.
        for (int i : s.cuts) out_.String(cuts[static_cast<std::size_t>(i)].cut.name);
        out_.EndArray();
        out_.EndObject();
    }

    void track(const TrackReport& t, const std::vector<CutResult>& cuts) {
        out_.StartObject();
        field("index", t.index);
        field("entry", unsigned{t.entry});
        field("cylinder", t.cylinder());
        field("head", t.head());
        field("state", t.pastDiskSize ? "past_disk_size" : "present");
        // A track past the disk's size ends after its state, with none of the keys on order,
        // oddities or sectors, so a reader must look at state first.
        if (!t.pastDiskSize) {
            field("standard", t.standard());
            field("in_order", t.inOrder);
            key("oddities");
            out_.StartArray();
            for (TrackOddity oddity : t.oddities) out_.String(oddityCode(oddity));
            out_.EndArray();
            numbers("missing_sectors", t.missing);
            numbers("repeated_sectors", t.repeated);
            numbers("extra_sectors", t.extra);
            key("sectors");
            out_.StartArray();
            for (const SectorReport& s : t.sectors) sector(s, cuts);
            out_.EndArray();
        }
        out_.EndObject();
    }

    void disk(const ImageReport& image, std::size_t index) {
        const DiskReport& d = image.disks[index];
        const std::vector<CutResult>& cuts = image.cuts;
        out_.StartObject();
        field("index", d.index);
        field("offset", d.offset);
        field("size_field", unsigned{d.sizeField});
        field("bytes_present", d.bytesPresent);
        field("size_agrees", d.sizeAgrees());
        field("size_past_int_max", d.sizePastIntMax);
        field("media_type", d.mediaType);
        field("write_protect", d.writeProtect);
        key("name");
        bytes(d.name);
        // The size check covers a hash list shorter than the disks: with two disks and one hash
        // entry, disk 1 goes out without hashes or content_sha1.
        if (image.hashes && index < image.hashes->disks.size()) {
            key("hashes");
            json::hashes(out_, image.hashes->disks[index].bytes);
            field("content_sha1", hexOf(image.hashes->disks[index].content));
        }
        if (image.matches && index < image.matches->disks.size()) {
            key("matches");
            json::matches(out_, image.matches->disks[index]);
        }
        key("media");
        media(d.media);
        key("tracks");
        out_.StartArray();
        for (const TrackReport& t : d.tracks) track(t, cuts);
        out_.EndArray();
        key("file_system");
        if (d.fileSystem) {
            // Tells "no hashes in this report" (nullptr) from a list of per-file hashes, some of
            // which may be empty; file() writes the two cases differently.
            const bool hashed = image.hashes && index < image.hashes->disks.size();
            fileSystem(*d.fileSystem, hashed ? &image.hashes->disks[index].files : nullptr);
        } else {
            out_.Null();
        }
        out_.EndObject();
    }

    void targetFit(const char* name, const TargetFit& fit) {
        key(name);
        out_.StartObject();
        field("fits", fit.fits());
        key("reason");
        // reason is null when the disk fits, so the key is there in both cases.
        fit.fits() ? out_.Null() : out_.String(fitReasonCode(fit.reason));
        // The irregularity is written only for this reason; with another one the detail key is
        // missing, not null.
        if (fit.reason == FitReason::NotRegular) field("detail", irregularityCode(fit.irregularity));
        key("track");
        // A negative track means no track is named and gives null; track 0 is a real one and is
        // written as 0.
        fit.track >= 0 ? out_.Int(fit.track) : out_.Null();
        out_.EndObject();
    }

    void media(const MediaReport& m) {
        out_.StartObject();
        field("class", mediaClassCode(m.mediaClass));
        key("geometry");
        // geometry keeps its key and turns null when the media has none, while rates and targets
        // are written either way.
        if (m.geometry) {
            out_.StartObject();
            field("cylinders", m.geometry->cylinders);
            field("heads", m.geometry->heads);
            field("sectors_per_track", m.geometry->sectors);
            field("sector_size", m.geometry->sectorSize);
            field("fm", m.geometry->fm);
            out_.EndObject();
        } else {
            out_.Null();
        }
        field("bit_rate", m.rate.kbitPerSecond);
        field("rpm", m.rate.rpm);
        targetFit("raw", m.raw);
        targetFit("hfe", m.hfe);
        targetFit("drive", m.drive);
        out_.EndObject();
    }

    // Used for the system areas, free and unowned sectors and the files' own, so these lists share
    // one shape; an empty list gives an empty array.
    void sectorRefs(const char* name, const std::vector<d88fs::SectorRef>& refs) {
        key(name);
        out_.StartArray();
        for (const d88fs::SectorRef& ref : refs) {
            out_.StartObject();
            addressFields(ref.address);
            field("index", ref.index);
            out_.EndObject();
        }
        out_.EndArray();
    }

    // fileHashes runs parallel to report.files, not to the listing's entries, and may be nullptr.
    void fileSystem(const FileSystemCuts& report, const std::vector<std::optional<HashSet>>* fileHashes) {
        const d88fs::Listing& listing = report.listing;
        out_.StartObject();
        field("type", d88fs::formatCode(listing.format));
        key("geometry");
        out_.StartObject();
        field("cylinders", listing.geometry.cylinders);
        field("heads", listing.geometry.heads);
        field("sectors_per_track", listing.geometry.sectorsPerTrack);
        field("sector_size", listing.geometry.sectorSize);
        out_.EndObject();
        field("cluster_size", listing.clusterSize);
        field("clusters", listing.clusterCount);
        field("clusters_in_use", listing.clustersUsed);
        field("clusters_free", listing.clustersFree);
        field("listing", d88fs::listStatusName(listing.status));
        key("areas");
        out_.StartArray();
        for (const d88fs::SystemArea& area : listing.areas) {
            out_.StartObject();
            field("kind", d88fs::areaName(area.kind));
            sectorRefs("sectors", area.sectors);
            out_.EndObject();
        }
        out_.EndArray();
        sectorRefs("free_sectors", listing.freeSectors);
        sectorRefs("unowned_sectors", listing.unownedSectors);
        key("files");
        out_.StartArray();
        for (std::size_t i = 0; i < report.files.size(); ++i) {
            const bool hashed = fileHashes != nullptr && i < fileHashes->size();
            // Two indices are at work: if report.files[0].entry is 3, the name and attributes come
            // from entries[3] but the hashes from fileHashes[0].
            file(listing.entries[report.files[i].entry], report.files[i], hashed ? &(*fileHashes)[i] : nullptr);
        }
        out_.EndArray();
        out_.EndObject();
    }

    // hashes: the file's, none for a short file, or nullptr when the report
    // has none at all.
    void file(const d88fs::Entry& entry, const FileCut& f, const std::optional<HashSet>* hashes) {
        out_.StartObject();
        key("name");
        // Copied into a string byte by byte for bytes(), which gives hex beside the text, as names
        // need not be UTF-8.
        bytes(std::string(entry.name.begin(), entry.name.end()));
        key("extension");
        bytes(std::string(entry.extension.begin(), entry.extension.end()));
        field("output_name", f.path);
        key("size");
        // A negative size gives null, while an empty file keeps its 0.
        if (entry.size >= 0) {
            out_.Int64(entry.size);
        } else {
            out_.Null();
        }
        field("length", f.writtenLength());
        field("type", d88fs::fileTypeName(entry.type));
        field("attributes", entry.attributes);
        field("read_only", entry.readOnly);
        field("hidden", entry.hidden);
        field("system", entry.system);
        key("load_address");
        // One flag governs both addresses, so they are either both numbers or both null.
        entry.hasAddresses ? out_.Uint(entry.loadAddress) : out_.Null();
        key("exec_address");
        entry.hasAddresses ? out_.Uint(entry.execAddress) : out_.Null();
        key("date");
        if (entry.date.present) {
            const std::string date = d88fs::dateText(entry.date, 'T');
            value(date);
        } else {
            out_.Null();
        }
        field("outcome", f.whole() ? "whole" : "short");
        key("reason");
        // whole() decides outcome and reason together, so a reason appears exactly when the
        // outcome is short.
        if (f.whole()) {
            out_.Null();
        } else {
            out_.String(shortReasonCode(f.data));
        }
        field("bytes_read", f.bytesRead);
        // Written only when an unreadable sector stopped the file. For another stop the key is
        // missing, whereas cut() writes first_unread in each case.
        if (f.data.stop == d88fs::FileStop::SectorUnreadable) {
            key("first_unread");
            out_.StartObject();
            addressFields(f.data.stopSector.address);
            field("reason", reasonCode(f.data.reason));
            out_.EndObject();
        }
        // A null pointer leaves the key out; a pointer to an empty optional writes the key with
        // null.
        if (hashes != nullptr) {
            key("hashes");
            if (*hashes) {
                json::hashes(out_, **hashes);
            } else {
                out_.Null();
            }
        }
        numbers("clusters", entry.clusters);
        sectorRefs("sectors", entry.sectors);
        out_.EndObject();
    }

    // Adds five keys to an object the caller has opened and will close, so that the caller can put
    // further keys beside them, such as index or reason.
    void addressFields(const SectorAddress& a) {
        field("track", a.track);
        field("c", a.c);
        field("h", a.h);
        field("r", a.r);
        field("n", a.n);
    }

    void cut(const ImageReport& image, std::size_t index) {
        const CutResult& result = image.cuts[index];
        const Cut& c = result.cut;
        out_.StartObject();
        field("name", c.name);
        key("start");
        out_.StartObject();
        addressFields(c.start);
        out_.EndObject();
        field("skip", c.skip);
        field("length", c.length);
        field("outcome", cutStatusCode(result.status));
        field("bytes_read", result.bytesRead);
        key("first_unread");
        // firstUnread, reason and stopped are used only for a cut that is not whole; a whole one
        // gets null.
        if (result.status == CutStatus::Whole) {
            out_.Null();
        } else {
            out_.StartObject();
            addressFields(result.firstUnread);
            field("reason", reasonCode(result.reason));
            // Only these two reasons add the size and presence of the sector's data; for others
            // the two keys are missing.
            if (result.reason == StopReason::SectorShort || result.reason == StopReason::DataCutOff) {
                field("data_size", result.stopped.dataSize);
                field("data_present", result.stopped.available);
            }
            out_.EndObject();
        }
        // With no hash entry at this index the key is left out altogether.
        if (image.hashes && index < image.hashes->cuts.size()) {
            // null for a cut that writes no file
            key("hashes");
            if (image.hashes->cuts[index]) {
                json::hashes(out_, *image.hashes->cuts[index]);
            } else {
                out_.Null();
            }
        }
        key("sectors");
        out_.StartArray();
        for (const UsedSector& used : result.sectors) {
            out_.StartObject();
            addressFields(used.address);
            field("data_offset", used.dataOffset);
            out_.EndObject();
        }
        out_.EndArray();
        out_.EndObject();
    }



    // A reference, since the nesting state lives in the RapidJSON writer: a new ReportWriter over
    // the same writer carries on where the last one stopped.
    Writer& out_;
};

using FileJsonWriter = rapidjson::Writer<rapidjson::FileWriteStream>;

}  // namespace

// Keeps the file stream's parts together behind a pointer. stream points into buffer and json
// refers to stream, so the object must not be copied or moved; the heap allocation keeps its
// address fixed.
struct JsonStream::Writer {
    // Members are initialised in the order they are declared, so stream has to stay ahead of json,
    // which takes a reference to it.
    explicit Writer(std::FILE* file) : out(file), stream(file, buffer, sizeof buffer), json(stream) {}
    std::FILE* out;
    char buffer[64 * 1024];
    rapidjson::FileWriteStream stream;
    FileJsonWriter json;
};

// Starts the document at once, so dats is needed only during this call.
JsonStream::JsonStream(std::FILE* out, const std::vector<DatFileInfo>* dats) : writer_(std::make_unique<Writer>(out)) {
    ReportWriter<FileJsonWriter>(writer_->json).documentStart(dats);
}

// Defined here, where Writer is a complete type, as unique_ptr needs to delete it. It writes
// nothing, so finish() must have been called for the closing brackets.
JsonStream::~JsonStream() = default;

// May be called any number of times before finish(); RapidJSON puts the commas between images.
void JsonStream::add(const ImageReport& image) {
    ReportWriter<FileJsonWriter>(writer_->json).image(image);
    // Hands each image to the C file as soon as it is written instead of holding it until the 64
    // KiB buffer fills.
    writer_->stream.Flush();
}

// To be called once, after the last add(), since it closes the document's outermost object.
void JsonStream::finish() {
    ReportWriter<FileJsonWriter>(writer_->json).documentEnd();
    // Goes to the stream directly, as the newline lies outside the JSON value; the flush after it
    // is what brings it to the file.
    writer_->stream.Put('\n');
    writer_->stream.Flush();
}

// Holds the whole text in memory; with no images it still gives a complete document with an empty
// images array.
std::string renderJson(const std::vector<ImageReport>& images, const std::vector<DatFileInfo>* dats) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    ReportWriter<rapidjson::Writer<rapidjson::StringBuffer>> writer(json);
    writer.documentStart(dats);
    for (const ImageReport& image : images) writer.image(image);
    writer.documentEnd();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace d88
