/*
 * Turns verdicts already reached about a disk's media and targets into English phrases, judging
 * nothing itself. The summary line and the bare refusal reason share one path: the reason selects
 * a phrase, and a disk that is not regular goes on to a second switch over the kind of
 * irregularity. The phrases carry neither the disk's number nor a newline, so a caller can put
 * them after its own prefix; the summary line adds both.
 */
#include "MediaText.h"

#include <cstdio>

namespace d88 {
namespace {

// The mask keeps the value to two hex digits, so the text is four characters long and fits the
// buffer: 0x1B0 would print as 0xB0.
std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

std::string sectorText(const SectorEntry& e) {
    return "sector " + std::to_string(e.c) + "/" + std::to_string(e.h) + "/" + std::to_string(e.r) + "/" +
           std::to_string(e.n);
}

// Only a count of 1 takes the singular; 0 gives "0 sectors of 256 bytes".
std::string sectorsOf(int count, int size) {
    return std::to_string(count) + (count == 1 ? " sector" : " sectors") + " of " + std::to_string(size) + " bytes";
}

std::string irregularityText(const TargetFit& fit) {
    const std::string track = "track " + std::to_string(fit.track);
    switch (fit.irregularity) {
        case Irregularity::None: return "";
        case Irregularity::NoTrack: return "holds no track";
        case Irregularity::TrackAbsent: return track + " holds no sector";
        // The second track borrows its nouns from the first: 26 sectors of 128 against 16 of 256
        // on track 1 reads "track 0 holds 26 sectors of 128 bytes and track 1 16 of 256".
        case Irregularity::Uneven:
            return "track 0 holds " + sectorsOf(fit.firstCount, fit.firstSize) + " and " + track + " " +
                   std::to_string(fit.count) + " of " + std::to_string(fit.size);
        case Irregularity::MixedSizes: return track + " holds sectors of more than one size";
        case Irregularity::SectorNumbers:
            return track + " does not hold sectors 1 to " + std::to_string(fit.count) + " once each";
        // The expected ID follows from the track number, two heads to a cylinder: track 5 gives C
        // 2 H 1.
        case Irregularity::OtherId:
            return track + " holds " + sectorText(fit.sector) + ", off its track (C " + std::to_string(fit.track / 2) +
                   " H " + std::to_string(fit.track % 2) + ")";
        // Only track 0's density is read and the other track is named as its opposite, so this
        // case must be set only where the two differ.
        case Irregularity::OtherDensity:
            return std::string("track 0 is ") + (fit.firstFm ? "FM" : "MFM") + " and " + track + " " +
                   (fit.firstFm ? "MFM" : "FM");
    }
    return "";
}

std::string targetText(const char* target, const TargetFit& fit) {
    if (fit.fits()) return std::string(target) + " fits";
    return std::string(target) + " does not: " + fitReasonText(fit);
}

}  // namespace

const char* mediaClassText(MediaClass media) {
    switch (media) {
        case MediaClass::TwoD: return "2D";
        case MediaClass::TwoDD: return "2DD";
        case MediaClass::TwoHD: return "2HD";
        case MediaClass::Other: return "other";
    }
    return "";
}

// Phrases about one track start with its number; those about the whole disk leave it out.
std::string fitReasonText(const TargetFit& fit) {
    const std::string track = "track " + std::to_string(fit.track);
    switch (fit.reason) {
        case FitReason::Fits: return "";
        case FitReason::ControllerError:
            return track + " " + sectorText(fit.sector) + " has controller error status " + hex2(fit.sector.status);
        case FitReason::DeletedData: return track + " " + sectorText(fit.sector) + " is marked deleted";
        case FitReason::MixedDensity: return track + " holds FM and MFM sectors";
        case FitReason::OtherDataSize: {
            // A sector cut short shows both numbers: 100 bytes available of 256 gives "100 of its
            // 256". A complete one shows its data size alone.
            const SectorEntry& e = fit.sector;
            const std::string held = e.available < e.dataSize
                                         ? std::to_string(e.available) + " of its " + std::to_string(e.dataSize)
                                         : std::to_string(e.dataSize);
            return track + " " + sectorText(e) + " holds " + held + " data bytes where its size code gives " +
                   std::to_string(nominalLength(e.n));
        }
        case FitReason::RepeatedId: return track + " holds " + sectorText(fit.sector) + " more than once";
        case FitReason::TrackTooLong:
            return track + " takes at least " + std::to_string(fit.needed) + " bytes and a revolution holds " +
                   std::to_string(fit.capacity);
        case FitReason::MediaByteDisagrees:
            return std::string("has a ") + mediaClassText(fit.media) + " media type on " + std::to_string(fit.cylinders) +
                   " cylinders";
        case FitReason::SecondDisk:
            return "is one of " + std::to_string(fit.disks) + " disks in the file, and a flux tool takes one";
        case FitReason::NotRegular: return irregularityText(fit);
    }
    return "";
}

std::string mediaLine(int disk, const MediaReport& media) {
    std::string line = "disk " + std::to_string(disk) + " media: " + mediaClassText(media.mediaClass);
    // Without a geometry the line goes from the class straight to the targets.
    if (media.geometry) {
        const Geometry& g = *media.geometry;
        line += ", " + std::to_string(g.cylinders) + " x " + std::to_string(g.heads) + " x " + std::to_string(g.sectors) +
                " x " + std::to_string(g.sectorSize) + (g.fm ? " FM" : "");
    }
    line += "; " + targetText("raw", media.raw);
    line += "; " + targetText("hfe", media.hfe);
    // The rate belongs to the hfe verdict, so it is printed only when that target fits.
    if (media.hfe.fits()) {
        line += " (" + std::to_string(media.rate.kbitPerSecond) + " kbit/s, " + std::to_string(media.rate.rpm) + " rpm)";
    }
    line += "; " + targetText("drive", media.drive);
    return line + "\n";
}

}  // namespace d88
