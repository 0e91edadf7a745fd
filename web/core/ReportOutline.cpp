#include "ReportOutline.h"

#include <vector>

#include "JsonReport.h"

namespace d88web {

void dropBytes(d88::ImageReport& report) {
    for (d88::CutResult& cut : report.cuts) std::vector<unsigned char>().swap(cut.bytes);
}

std::string outlineJson(d88::ImageReport report) {
    dropBytes(report);
    for (d88::DiskReport& disk : report.disks) {
        for (d88::TrackReport& track : disk.tracks) std::vector<d88::SectorReport>().swap(track.sectors);
        if (!disk.fileSystem) continue;
        d88fs::Listing& listing = disk.fileSystem->listing;
        // A file's chain of clusters stays: the pane of a picked file shows
        // it; its sectors are the map model's.
        for (d88fs::Entry& entry : listing.entries) std::vector<d88fs::SectorRef>().swap(entry.sectors);
        for (d88fs::SystemArea& area : listing.areas) std::vector<d88fs::SectorRef>().swap(area.sectors);
        std::vector<d88fs::SectorRef>().swap(listing.freeSectors);
        std::vector<d88fs::SectorRef>().swap(listing.unownedSectors);
    }
    for (d88::CutResult& cut : report.cuts) std::vector<d88::UsedSector>().swap(cut.sectors);
    return d88::renderJson({report});
}

}  // namespace d88web
