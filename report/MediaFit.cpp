#include "MediaFit.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "TrackSectors.h"

namespace d88 {
namespace {

// The D88 density byte (0x06) marks a single-density sector with 0x40.
bool isFm(const SectorEntry& e) { return (e.density & 0x40) != 0; }

// A 2D disk has 40 cylinders and 2DD and 2HD ones 77 or 80; a couple past
// 40 are still a 2D drive's.
constexpr int kMostTwoDCylinders = 42;

// Status values of a sector read with a CRC error in its ID or its data: an
// HFE file can hold either, with a wrong CRC.
constexpr unsigned char kIdCrcError = 0xA0;
constexpr unsigned char kDataCrcError = 0xB0;

using Tracks = std::vector<std::optional<std::vector<SectorEntry>>>;

TargetFit atSector(FitReason reason, int track, const SectorEntry& sector) {
    TargetFit fit;
    fit.reason = reason;
    fit.track = track;
    fit.sector = sector;
    return fit;
}

// The first sector, in track order and then file order, for which holds
// says so.
template <typename Holds>
TargetFit firstSector(const Tracks& tracks, FitReason reason, Holds holds) {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t]) continue;
        for (const SectorEntry& e : *tracks[t]) {
            if (holds(e)) return atSector(reason, static_cast<int>(t), e);
        }
    }
    return {};
}

bool mixedDensity(const std::vector<SectorEntry>& sectors) {
    return std::any_of(sectors.begin(), sectors.end(), isFm) && !std::all_of(sectors.begin(), sectors.end(), isFm);
}

bool trackEncodedFm(const std::vector<SectorEntry>& sectors) { return !sectors.empty() && isFm(sectors.front()); }

std::vector<int> dataLengths(const std::vector<SectorEntry>& sectors) {
    std::vector<int> lengths;
    for (const SectorEntry& e : sectors) lengths.push_back(e.dataSize);
    return lengths;
}

// The first track of more bytes than a revolution holds at the rate.
TargetFit firstTooLong(const Tracks& tracks, DriveRate rate) {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t] || tracks[t]->empty()) continue;
        const Encoding encoding = trackEncodedFm(*tracks[t]) ? Encoding::Fm : Encoding::Mfm;
        const std::int64_t needed = leastTrackBytes(encoding, dataLengths(*tracks[t]));
        const int capacity = trackCapacity(rate, encoding);
        if (needed > capacity) {
            TargetFit fit;
            fit.reason = FitReason::TrackTooLong;
            fit.track = static_cast<int>(t);
            fit.needed = needed;
            fit.capacity = capacity;
            return fit;
        }
    }
    return {};
}

// The rate an HFE file and a drive take the disk at: the class's, where a
// 2HD disk whose tracks do not fit a 360 rpm revolution is a 1.44 MB one
// at 300 rpm; a disk of no known class takes the first rate that holds it.
DriveRate chooseRate(MediaClass media, const Tracks& tracks) {
    switch (media) {
        case MediaClass::TwoD:
        case MediaClass::TwoDD: return kRate250At300;
        case MediaClass::TwoHD: return firstTooLong(tracks, kRate500At360).fits() ? kRate500At360 : kRate500At300;
        case MediaClass::Other: break;
    }
    for (const DriveRate rate : {kRate250At300, kRate500At360}) {
        if (firstTooLong(tracks, rate).fits()) return rate;
    }
    return kRate500At300;
}

TargetFit irregular(Irregularity kind, int track) {
    TargetFit fit;
    fit.reason = FitReason::NotRegular;
    fit.irregularity = kind;
    fit.track = track;
    return fit;
}

// Whether the sectors make a regular disk, one a raw image holds: every
// track of cylinders 0 to the last on both heads, each with sectors 1 to S
// of one size code, S and N and the density those of track 0, every ID's C
// and H its track's. The geometry when they do.
TargetFit judgeRegular(const Tracks& tracks, std::optional<Geometry>& geometry) {
    int last = -1;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t] && !tracks[t]->empty()) last = static_cast<int>(t);
    }
    if (last < 0) return irregular(Irregularity::NoTrack, -1);
    const int cylinders = last / 2 + 1;
    int firstCount = 0, firstCode = 0;
    bool firstFm = false;
    for (int t = 0; t < cylinders * 2; ++t) {
        const auto& track = tracks[static_cast<std::size_t>(t)];
        if (!track || track->empty()) return irregular(Irregularity::TrackAbsent, t);
        const std::vector<SectorEntry>& sectors = *track;
        const int code = sectors.front().n;
        const int count = static_cast<int>(sectors.size());
        if (std::any_of(sectors.begin(), sectors.end(), [&](const SectorEntry& e) { return e.n != code; })) {
            TargetFit fit = irregular(Irregularity::MixedSizes, t);
            fit.count = count;
            return fit;
        }
        if (t == 0) {
            firstCount = count;
            firstCode = code;
            firstFm = isFm(sectors.front());
        } else if (count != firstCount || code != firstCode) {
            TargetFit fit = irregular(Irregularity::Uneven, t);
            fit.firstCount = firstCount;
            fit.firstSize = nominalLength(firstCode);
            fit.count = count;
            fit.size = nominalLength(code);
            return fit;
        }
        std::vector<int> numbers;
        for (const SectorEntry& e : sectors) numbers.push_back(e.r);
        std::sort(numbers.begin(), numbers.end());
        for (int i = 0; i < count; ++i) {
            if (numbers[static_cast<std::size_t>(i)] != i + 1) {
                TargetFit fit = irregular(Irregularity::SectorNumbers, t);
                fit.count = count;
                return fit;
            }
        }
        for (const SectorEntry& e : sectors) {
            if (e.c != t / 2 || e.h != t % 2) {
                TargetFit fit = irregular(Irregularity::OtherId, t);
                fit.sector = e;
                return fit;
            }
        }
        if (isFm(sectors.front()) != firstFm) {
            TargetFit fit = irregular(Irregularity::OtherDensity, t);
            fit.firstFm = firstFm;
            return fit;
        }
    }
    geometry = Geometry{cylinders, 2, firstCount, nominalLength(firstCode), firstCode, firstFm};
    return {};
}

// The first of the answers that is not Fits, or Fits.
TargetFit firstOf(std::initializer_list<TargetFit> answers) {
    for (const TargetFit& fit : answers) {
        if (!fit.fits()) return fit;
    }
    return {};
}

}  // namespace

MediaClass mediaClassOf(int mediaType) {
    switch (mediaType) {
        case 0x00: return MediaClass::TwoD;
        case 0x10: return MediaClass::TwoDD;
        case 0x20: return MediaClass::TwoHD;
        default: return MediaClass::Other;
    }
}

int mediaTypeOf(MediaClass media) {
    switch (media) {
        case MediaClass::TwoDD: return 0x10;
        case MediaClass::TwoHD: return 0x20;
        case MediaClass::TwoD:
        case MediaClass::Other: break;
    }
    return 0x00;
}

MediaReport fitMedia(DiskImageReader& reader, int disks) {
    MediaReport report{};
    report.mediaType = reader.mediaType();
    report.mediaClass = mediaClassOf(report.mediaType);
    Tracks tracks(kTrackCount);
    const bool shortHeader = hasShortHeader(reader);
    int last = -1;
    for (int t = 0; t < static_cast<int>(kTrackCount); ++t) {
        if (!isContentTrack(reader, t, shortHeader)) continue;
        std::vector<SectorEntry> sectors;
        const Lookup status = listAllSectors(reader, t, sectors);
        if (status == Lookup::ReadError) return report;
        if (status != Lookup::Found) continue;
        if (!sectors.empty()) last = t;
        tracks[static_cast<std::size_t>(t)] = std::move(sectors);
    }
    report.rate = chooseRate(report.mediaClass, tracks);

    const TargetFit anyStatus = firstSector(tracks, FitReason::ControllerError,
                                            [](const SectorEntry& e) { return e.status != 0; });
    const TargetFit hfeStatus = firstSector(tracks, FitReason::ControllerError, [](const SectorEntry& e) {
        return e.status != 0 && e.status != kIdCrcError && e.status != kDataCrcError;
    });
    const TargetFit deleted = firstSector(tracks, FitReason::DeletedData, [](const SectorEntry& e) { return e.deleted != 0; });
    TargetFit mixed, repeated;
    for (std::size_t t = 0; t < tracks.size() && (mixed.fits() || repeated.fits()); ++t) {
        if (!tracks[t]) continue;
        const std::vector<SectorEntry>& sectors = *tracks[t];
        if (mixed.fits() && mixedDensity(sectors)) {
            mixed.reason = FitReason::MixedDensity;
            mixed.track = static_cast<int>(t);
        }
        std::set<std::tuple<int, int, int, int>> seen;
        for (const SectorEntry& e : sectors) {
            if (repeated.fits() && !seen.insert({e.c, e.h, e.r, e.n}).second) {
                repeated = atSector(FitReason::RepeatedId, static_cast<int>(t), e);
            }
        }
    }
    const TargetFit dataSize = firstSector(tracks, FitReason::OtherDataSize, [](const SectorEntry& e) {
        return e.dataSize != nominalLength(e.n) || e.available < e.dataSize;
    });
    const TargetFit tooLong = firstTooLong(tracks, report.rate);
    TargetFit mediaByte;
    const int cylinders = last / 2 + 1;
    const bool twoD = report.mediaClass == MediaClass::TwoD;
    const bool wide = report.mediaClass == MediaClass::TwoDD || report.mediaClass == MediaClass::TwoHD;
    if (last >= 0 && ((twoD && cylinders > kMostTwoDCylinders) || (wide && cylinders <= kMostTwoDCylinders))) {
        mediaByte.reason = FitReason::MediaByteDisagrees;
        mediaByte.cylinders = cylinders;
        mediaByte.media = report.mediaClass;
    }
    TargetFit second;
    if (disks > 1) {
        second.reason = FitReason::SecondDisk;
        second.disks = disks;
    }
    const TargetFit regular = judgeRegular(tracks, report.geometry);

    report.raw = firstOf({anyStatus, deleted, mixed, dataSize, repeated, regular});
    report.hfe = firstOf({hfeStatus, mixed, dataSize, tooLong});
    report.drive = firstOf({anyStatus, deleted, mixed, dataSize, repeated, tooLong, mediaByte, second});
    return report;
}

}  // namespace d88
