#include "TrackReport.h"

#include <string>
#include <vector>

#include "D88Layout.h"

namespace d88 {
namespace {

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string id(const unsigned char* p) {
    return std::to_string(p[0]) + "/" + std::to_string(p[1]) + "/" + std::to_string(p[2]) + "/" +
           std::to_string(p[3]);
}

}  // namespace

std::string describeTrack(int track, std::uint32_t entry, const unsigned char* ids, int count, bool more) {
    const int c = track / 2;
    const int h = track % 2;
    std::vector<std::string> odd;
    if (entry < kImageHeaderSize) {
        odd.push_back("entry " + std::to_string(entry) + " points inside the 688-byte image header");
    }
    if (count == 0) odd.push_back("no sector header could be read");

    int seen[256] = {};
    int wrongPlace = 0;
    int otherCode = 0;
    bool ascending = true;
    for (int i = 0; i < count; ++i) {
        const unsigned char* p = ids + 4 * i;
        ++seen[p[2]];
        if (p[0] != c || p[1] != h) ++wrongPlace;
        if (p[3] != kStandardSizeCode) ++otherCode;
        if (i > 0 && p[2] <= ids[4 * (i - 1) + 2]) ascending = false;
    }
    std::vector<std::string> missing, repeated, extra;
    for (int r = 0; r < 256; ++r) {
        const bool standard = r >= kStandardFirstSector && r <= kStandardLastSector;
        if (standard && seen[r] == 0) missing.push_back(std::to_string(r));
        if (seen[r] > 1) repeated.push_back(std::to_string(r));
        if (!standard && seen[r] > 0) extra.push_back(std::to_string(r));
    }
    if (count > 0 && !missing.empty()) odd.push_back("missing sector " + join(missing, ", "));
    if (!repeated.empty()) odd.push_back("repeated sector " + join(repeated, ", "));
    if (!extra.empty()) odd.push_back("extra sector " + join(extra, ", "));
    if (otherCode > 0) odd.push_back(std::to_string(otherCode) + " of another size code than 1");
    if (wrongPlace > 0) {
        odd.push_back(std::to_string(wrongPlace) + " with an ID other than C " + std::to_string(c) + " H " +
                      std::to_string(h));
    }
    if (more) odd.push_back("more sectors than the listing holds");

    if (odd.empty()) {
        return "sectors 1-16, size code 1" + std::string(ascending ? "" : ", stored out of order");
    }
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i) listed.push_back(id(ids + 4 * i));
    return std::to_string(count) + (count == 1 ? " sector" : " sectors") + (count > 0 ? " (C/H/R/N): " : "") +
           join(listed, " ") + "; " + join(odd, "; ");
}

}  // namespace d88
