/*
 * Turns a command line into one output file, in stages that each end the run at the first failure.
 * Arguments are checked first; then openInput gives each input a DiskImageReader, a raw image
 * being composed into a D88 disk in memory beforehand, so that the later steps work on D88 disks
 * alone. joinDisks, rawDisk or hfeDisk fills one byte vector, and it is written only once
 * complete. A failing step prints its own line, so its caller just passes the failure up.
 */
#include "ConvCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArgumentText.h"
#include "DiskBytes.h"
#include "DiskTarget.h"
#include "FileSource.h"
#include "ImageKind.h"
#include "MapOutput.h"
#include "MemorySource.h"
#include "Options.h"
#include "OutputFile.h"
#include "Printable.h"
#include "ProgramOutput.h"
#include "RawDisk.h"

namespace d88 {
namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

const char* const kHelp =
    "Converts floppy-disk images by the extension of each file: D88 (.d88, .d77) to a\n"
    "raw sector image (.img, .ima, .dsk, .2d, .2dd, .2hd, .hdm) or an HFE file (.hfe),\n"
    "one disk of a D88 file to a D88 file of its own, several D88 files into one.\n"
    "Refuses a target the disk does not fit, as d88info's media line says.\n"
    "  --disk N              the disk of a D88 input (numbered from 0; default: 0\n"
    "                        for raw and HFE, every disk for D88)\n"
    "  --geometry CxHxSxB    a raw input's cylinders, heads, sectors and bytes\n"
    "  --media 2d|2dd|2hd    a raw input's media type\n"
    "  --name NAME           the disk name a raw input gets (at most 16 bytes)\n"
    "  --force               replace OUT when it exists\n"
    "  --                    ends the options: every argument after it is a file\n"
    "  --help                this text\n"
    "  --version             the program's version\n";

struct Arguments {
    bool force = false;
    int disk = -1;  // -1: none asked
    // Null means the option was not given, which runConvCommand tests before it parses the text.
    const char* geometry = nullptr;
    const char* media = nullptr;
    const char* name = nullptr;
    std::vector<const char*> files;
    UnknownOption unknown;
};

// False is a usage error: options that do not parse, a bad disk number, or fewer than two files,
// since one IN and the OUT are the least there can be. Geometry, media and name stay text here;
// runConvCommand parses them, so that a bad value is refused with its reason and status 1 instead
// of the usage line.
bool parse(int argc, char** argv, Arguments& arguments) {
    const char* disk = nullptr;
    const std::vector<Option> table = {
        {"--disk", &disk},   {"--geometry", &arguments.geometry}, {"--media", &arguments.media},
        {"--name", &arguments.name}, {"--force", &arguments.force},
    };
    if (!parseOptions(argc, argv, table, Operands::Anywhere, arguments.files, arguments.unknown)) return false;
    if (disk != nullptr && !parseDisk(disk, arguments.disk)) return false;
    return arguments.files.size() >= 2;
}

// Returns the exit status, so that a check in runConvCommand can print and leave in one statement.
// The file name goes through printable; why is printed as it stands.
int refuse(const char* file, const std::string& why) {
    std::fprintf(stderr, "d88conv: %s: %s\n", printable(file).c_str(), why.c_str());
    return kRefused;
}

// The same line, for the steps that answer whether they made their part.
bool fail(const char* file, const std::string& why) {
    refuse(file, why);
    return false;
}

// What a raw input becomes: its geometry, class and name.
struct RawOptions {
    std::optional<RawGeometry> geometry;
    std::optional<MediaClass> media;
    std::string name;
};

// An input opened and its disks found: a D88 file as it is, a raw image as
// the D88 disk it makes, in memory.
struct Input {
    const char* path;
    // Null once composeRaw has read a raw image; from then on memory is the source.
    std::unique_ptr<FileSource> file;
    // memory is built from a pointer into these bytes. Held through a unique_ptr, they keep their
    // address when the Input is moved into runConvCommand's vector.
    std::unique_ptr<std::vector<unsigned char>> composed;
    std::unique_ptr<ByteSource> memory;
    // Declared last and so destroyed first, before the source it was built on.
    std::unique_ptr<DiskImageReader> reader;
    ByteSource& source() { return file ? static_cast<ByteSource&>(*file) : *memory; }
};

// Reads a raw image whole into a D88 disk; false, with the line said,
// when its size gives no geometry or it cannot be read.
bool composeRaw(Input& input, const RawOptions& options) {
    const std::int64_t size = input.file->size();
    const RawSize found = rawGeometryOf(size, options.geometry);
    const std::string bytes = std::to_string(size) + " bytes";
    // Only Found goes on past the switch; every other status returns with its message, so the
    // geometry used below is settled.
    switch (found.status) {
        case RawSizeStatus::Found: break;
        case RawSizeStatus::Ambiguous:
            return fail(input.path, bytes + " may be " + geometryText(found.geometry) + " or " +
                                        geometryText(found.other) + ": --geometry says which");
        case RawSizeStatus::UnknownSize:
            return fail(input.path, bytes + " is the size of no raw image known here: " + rawSizeTable() +
                                        "; --geometry gives another");
        // The file's size disagrees with the geometry asked for: 77x2x8x1024 gives 1,261,568
        // bytes, and a file one byte shorter is refused here, not padded.
        case RawSizeStatus::OtherThanGiven:
            return fail(input.path, bytes + ", and --geometry " + geometryText(found.geometry) + " gives " +
                                        std::to_string(found.geometry.bytes()));
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(size));
    if (const std::error_code error = input.file->read(0, ByteSpan(raw.data(), raw.size()))) {
        return fail(input.path, "cannot read: " + error.message());
    }
    input.composed = std::make_unique<std::vector<unsigned char>>();
    // A type given with --media wins over the one found from the size.
    composeRawDisk(raw, found.geometry, options.media ? *options.media : found.media, options.name, *input.composed);
    input.memory = std::make_unique<MemorySource>(input.composed->data(), input.composed->size());
    // source() prefers file while it is set. Without this reset the reader would be built on the
    // raw bytes instead of the composed disk.
    input.file.reset();
    return true;
}

// Opens path, a D88 image or a raw one; none, with the line said, when it
// cannot be opened or read.
std::optional<Input> openInput(const char* path, const RawOptions& options) {
    std::error_code error;
    Input input{path, openImageFile(path, error), nullptr, nullptr, nullptr};
    if (!input.file) {
        fail(path, "cannot open: " + error.message());
        return std::nullopt;
    }
    // Has to come before the reader is made, because it changes what source() returns.
    if (imageKindOf(path) == ImageKind::Raw && !composeRaw(input, options)) return std::nullopt;
    input.reader = std::make_unique<DiskImageReader>(input.source());
    if (input.reader->error()) {
        fail(path, "cannot read: " + input.reader->error().message());
        return std::nullopt;
    }
    return input;
}

// The reader answers false both for a failed read and for a number the image does not hold, so its
// error is asked first to tell them apart. Numbers start at 0: of an image with 3 disks, disk 3 is
// refused and disk 2 is the last.
bool selectDisk(Input& input, int disk) {
    if (input.reader->selectDisk(disk)) return true;
    if (input.reader->error()) return fail(input.path, "cannot read: " + input.reader->error().message());
    return fail(input.path, "there is no disk " + std::to_string(disk) + ": the image holds " +
                                std::to_string(input.reader->diskCount()));
}

// The disks of the inputs, each as its bytes, end to end: the disk asked
// for of each, or every disk.
bool joinDisks(std::vector<Input>& inputs, int disk, std::vector<unsigned char>& out) {
    int disks = 0;
    // Counted before any disk is read, so that too many are refused at once. Inputs of 3 and 5
    // disks count as 8, or as 2 when --disk takes one of each.
    for (const Input& input : inputs) disks += disk >= 0 ? 1 : input.reader->diskCount();
    if (disks > kMaxDisks) {
        return fail(inputs.back().path, "the inputs hold " + std::to_string(disks) +
                                            " disks, and a D88 file holds at most " + std::to_string(kMaxDisks));
    }
    for (Input& input : inputs) {
        // The range is half open: --disk 2 gives 2 to 3, and no --disk gives 0 to the disk count.
        const int first = disk >= 0 ? disk : 0;
        const int end = disk >= 0 ? disk + 1 : input.reader->diskCount();
        // Can only be true without --disk, as end is otherwise first + 1. An input without disks
        // is refused, not passed over, even when the others hold some.
        if (end == first) return fail(input.path, "holds no disk (no complete 688-byte image header)");
        for (int d = first; d < end; ++d) {
            if (!selectDisk(input, d)) return false;
            std::error_code error;
            // Appends to what earlier disks left in out. After a failure out may hold only some of
            // the disks, which does no harm since the caller then writes nothing.
            const DiskBytesStatus status = appendDiskBytes(*input.reader, input.source(), out, error);
            const std::string prefix = "disk " + std::to_string(d) + " ";
            switch (status) {
                case DiskBytesStatus::Ok: break;
                case DiskBytesStatus::CutShort:
                    return fail(input.path,
                                prefix + "is cut short: its size field gives " +
                                    std::to_string(input.reader->diskSizeField()) + " bytes and the file holds " +
                                    std::to_string(input.reader->diskLimit() - input.reader->diskStart()));
                case DiskBytesStatus::SizeTooSmall:
                    return fail(input.path, prefix + "has a size field of " +
                                                std::to_string(input.reader->diskSizeField()) +
                                                ", less than its 688-byte header");
                case DiskBytesStatus::ReadError: return fail(input.path, "cannot read: " + error.message());
            }
        }
    }
    return true;
}

// The one disk of input as a raw image, when it fits one.
bool rawDisk(Input& input, int disk, std::vector<unsigned char>& out) {
    if (!selectDisk(input, disk)) return false;
    const std::optional<std::string> why = rawDiskBytes(*input.reader, disk, out);
    // An empty optional means the disk fit and out is filled; otherwise fail prints the reason and
    // makes the answer false.
    return !why || fail(input.path, *why);
}

// The one disk of input as an HFE file, when it fits one.
bool hfeDisk(Input& input, int disk, std::vector<unsigned char>& out) {
    if (!selectDisk(input, disk)) return false;
    // Follows the same convention as rawDisk: a value is the reason for refusing.
    const std::optional<std::string> why = hfeDiskBytes(*input.reader, disk, out);
    return !why || fail(input.path, *why);
}

}  // namespace

int runConvCommand(int argc, char** argv) {
    const std::string usage = "Usage: " + programName(argc, argv, "d88conv") +
                              " [--disk N] [--geometry CxHxSxB] [--media 2d|2dd|2hd] [--name NAME] [--force] IN... OUT\n";
    // A value means the call has dealt with --help or --version and is the exit status; without
    // one the command goes on.
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88conv", usage, kHelp, kRefused)) {
        return *answered;
    }
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88conv", arguments.unknown);
        return kUsageError;
    }
    // parse has made sure of two files or more, so the last one exists and ins is never empty. The
    // later calls of front() and back() on inputs rest on that.
    const char* out = arguments.files.back();
    const std::vector<const char*> ins(arguments.files.begin(), arguments.files.end() - 1);
    // Covers OUT as well as the inputs, so an Unknown kind does not get past this loop.
    for (const char* file : arguments.files) {
        if (imageKindOf(file) == ImageKind::Unknown) {
            return refuse(file, std::string("unknown extension; the known ones are ") + kKnownExtensions);
        }
    }
    bool anyRaw = false;
    for (const char* in : ins) {
        // Checked for inputs only, since HFE is a valid kind for OUT.
        if (imageKindOf(in) == ImageKind::Hfe) return refuse(in, "HFE files are written, never read");
        if (imageKindOf(in) == ImageKind::Raw) anyRaw = true;
    }
    // These options only feed composeRaw. With no raw input they would have no effect, so they are
    // a usage error; one raw input among several is enough to allow them.
    if (!anyRaw && (arguments.geometry != nullptr || arguments.media != nullptr || arguments.name != nullptr)) {
        std::fputs(usage.c_str(), stderr);
        std::fputs("d88conv: --geometry, --media and --name are for raw inputs alone\n", stderr);
        return kUsageError;
    }
    RawOptions raw;
    // The assignment inside the condition keeps the parsed value and tests it in one go: an empty
    // optional means the text did not parse. When the option is absent, raw.geometry stays empty
    // and the size alone decides.
    if (arguments.geometry != nullptr && !(raw.geometry = parseRawGeometry(arguments.geometry))) {
        return refuse(("--geometry " + std::string(arguments.geometry)).c_str(),
                      "not a geometry CxHxSxB: C 1 to 82 cylinders, H 1 or 2 heads, S 1 to 255 sectors, B 128 << N "
                      "bytes (128 to 32768)");
    }
    if (arguments.media != nullptr && !(raw.media = parseMediaClass(arguments.media))) {
        return refuse(("--media " + std::string(arguments.media)).c_str(), "not a media class: 2d, 2dd or 2hd");
    }
    if (arguments.name != nullptr) {
        raw.name = arguments.name;
        // The limit counts bytes, not characters, so a name in a multi-byte encoding reaches it
        // with fewer characters.
        if (raw.name.size() > kNameLength) {
            return refuse(("--name " + raw.name).c_str(),
                          "a disk name holds at most " + std::to_string(kNameLength) + " bytes");
        }
    }
    const ImageKind target = imageKindOf(out);
    // Unknown was refused above, so a target other than D88 is raw or HFE here, and each takes a
    // single disk.
    if (target != ImageKind::D88 && ins.size() != 1) {
        return refuse(out, std::string(target == ImageKind::Raw ? "a raw image" : "an HFE file") +
                               " holds one disk: give one input");
    }
    // Stands outside the --force test, so that --force does not let OUT replace an image that is
    // being read.
    for (const char* in : ins) {
        if (namesSameFile(in, out)) return refuse(out, kIsTheImageBeingRead);
    }
    const std::string outPath = argumentText(out);
    // Asked before the inputs are opened, so that an existing OUT is refused without reading them.
    if (!arguments.force && somethingStandsAt(outPath)) return refuse(out, "exists; --force replaces it");

    std::vector<Input> inputs;
    // Every input is opened, and a raw one composed, before any disk is taken, so one bad input
    // stops the run before the output is begun.
    for (const char* in : ins) {
        std::optional<Input> input = openInput(in, raw);
        if (!input) return kRefused;
        inputs.push_back(std::move(*input));
    }
    std::vector<unsigned char> bytes;
    // Raw and HFE targets take disk 0 when none was asked for. joinDisks is passed arguments.disk
    // itself, because there -1 means every disk.
    const int disk = arguments.disk >= 0 ? arguments.disk : 0;
    bool made = false;
    switch (target) {
        case ImageKind::D88: made = joinDisks(inputs, arguments.disk, bytes); break;
        case ImageKind::Raw: made = rawDisk(inputs.front(), disk, bytes); break;
        case ImageKind::Hfe: made = hfeDisk(inputs.front(), disk, bytes); break;
        // Already refused above; made would stay false and nothing would be written.
        case ImageKind::Unknown: break;
    }
    if (!made) return kRefused;
    std::string reason;
    if (!writeFileReplacing(outPath, bytes.data(), bytes.size(), 0, reason)) return refuse(out, reason);
    return 0;
}

}  // namespace d88
