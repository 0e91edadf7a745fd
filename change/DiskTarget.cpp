/*
 * Encodes the selected disk for another kind of image in two steps: fitMedia judges whether the
 * target can hold it, then the encoder writes the bytes. The disk number is used for the wording
 * alone, so the caller must have selected that disk in the reader beforehand.
 */
#include "DiskTarget.h"

#include "HfeFile.h"
#include "MediaFit.h"
#include "MediaText.h"
#include "RawImage.h"

namespace d88 {
namespace {

std::string readError(const DiskImageReader& reader) { return "cannot read: " + reader.error().message(); }

}  // namespace

std::optional<std::string> rawDiskBytes(DiskImageReader& reader, int disk, std::vector<unsigned char>& out) {
    const MediaReport media = fitMedia(reader, reader.diskCount());
    // Asked before the fit is looked at, since a read that failed midway would make the verdict
    // meaningless.
    if (reader.error()) return readError(reader);
    // The geometry is optional and is dereferenced below, so it is tested along with the fit.
    if (!media.raw.fits() || !media.geometry) {
        return "disk " + std::to_string(disk) + " " + fitReasonText(media.raw) + ": a raw image cannot hold it" +
               (media.hfe.fits() ? "; HFE can" : "");
    }
    if (!rawImageOf(reader, *media.geometry, out)) return readError(reader);
    return std::nullopt;
}

std::optional<std::string> hfeDiskBytes(DiskImageReader& reader, int disk, std::vector<unsigned char>& out) {
    const MediaReport media = fitMedia(reader, reader.diskCount());
    if (reader.error()) return readError(reader);
    if (!media.hfe.fits()) {
        return "disk " + std::to_string(disk) + " " + fitReasonText(media.hfe) + ": an HFE file cannot hold it";
    }
    // The encoder takes its data rate from the fit report, so both must come from the same
    // selected disk.
    const HfeResult result = encodeHfe(reader, media.rate, out);
    if (result.status == HfeStatus::ReadError) return readError(reader);
    // The fit said yes to what the encoder then refused: a fault of this
    // program, said as such rather than written.
    if (result.status != HfeStatus::Ok) {
        return "disk " + std::to_string(disk) + " track " + std::to_string(result.track) +
               " could not be encoded though it was found to fit";
    }
    return std::nullopt;
}

}  // namespace d88
