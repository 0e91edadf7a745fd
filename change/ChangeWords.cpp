/*
 * Turns the outcome of a change into a Refusal: the file to name, the sentence to show and a fixed
 * kind. selectTargetDisk comes before a change and leaves the disk selected in the reader;
 * changeRefusal comes after one and picks its words by status, asking damageText, writeText and
 * nameFieldsText for the details. Problems of the disk are filed under the image's name, problems
 * of an input under that file's name. Text from outside goes through printable before it is placed
 * inside a sentence.
 */
#include "ChangeWords.h"

#include "FileCuts.h"
#include "FileSystemText.h"
#include "OutputName.h"
#include "Printable.h"

namespace d88 {
namespace {

// Gives the clause that follows "cannot be written: ". The last two statuses leave the switch and
// share the sentence at the end.
std::string writeText(d88fs::WriteStatus status) {
    switch (status) {
        case d88fs::WriteStatus::StatusError: return "its status records an error";
        case d88fs::WriteStatus::DeletedMark: return "it carries a deleted mark";
        case d88fs::WriteStatus::Shared: return "its bytes are shared with another track or disk";
        case d88fs::WriteStatus::WrongSize: return "it does not hold 128 << N data bytes";
        case d88fs::WriteStatus::NoSuchSector: return "it is missing from the image";
        case d88fs::WriteStatus::Unreadable: return "a FAT sector could not be read";
        case d88fs::WriteStatus::NotWritable:
        case d88fs::WriteStatus::Written: break;
    }
    return "the device takes no writes";
}

// The words of a damaged file system: the entry whose chain breaks, or where
// the listing stopped.
std::string damageText(const ChangeTarget& target, const d88fs::ChangeResult& result) {
    // The cuts are assembled just to borrow listingStopText, and their paths have the same order
    // as the listing's entries, so one index serves both.
    const d88fs::Listing& listing = result.listing;
    FileSystemCuts cuts{target.disk, listing, d88fs::outputPaths(listing), {}};
    std::string why = listingStopText(cuts);
    // A negative damagedEntry means that no single entry is to blame, and the reason the listing
    // stopped stands. Otherwise the entry's path and the way its chain ends replace that reason,
    // being more exact.
    if (result.damagedEntry >= 0) {
        const auto at = static_cast<std::size_t>(result.damagedEntry);
        why = cuts.paths[at] + ": " + chainEndText(listing.entries[at].chainEnd);
    }
    return why.empty() ? "a directory sector could not be read" : why;
}

}  // namespace

// The code picks the field widths and the format's own name opens the phrase. A code other than
// fat12 and n88_basic gets 13.3, so a new format with other widths needs its own case here.
std::string nameFieldsText(const d88fs::Format* format) {
    const std::string code = d88fs::formatCode(format);
    const char* fields = code == "fat12" ? "8.3" : code == "n88_basic" ? "6.3" : "13.3";
    return std::string(format != nullptr ? format->name : "its") + "'s " + fields + " names";
}

// The order matters: a reader in error is reported first, then the number is checked and the disk
// selected, and then writeProtect is asked, as it speaks of the selected disk. Disks count from 0,
// so with two disks in the image number 2 is refused.
std::optional<Refusal> selectTargetDisk(DiskImageReader& reader, const ChangeTarget& target) {
    const std::string& image = target.image;
    if (reader.error()) return Refusal{image, "cannot read: " + reader.error().message(), "cannot_read"};
    if (target.disk >= reader.diskCount() || !reader.selectDisk(target.disk)) {
        return Refusal{image, "there is no disk " + std::to_string(target.disk) + ": the image holds " +
                                  std::to_string(reader.diskCount()), "no_disk"};
    }
    // Any nonzero value counts as protected, not just one particular flag value.
    if (reader.writeProtect() != 0 && !target.force) {
        return Refusal{image, "disk " + std::to_string(target.disk) +
                                  " is write-protected; --force writes it all the same", "write_protected"};
    }
    return std::nullopt;
}

Refusal noFileSystem(const ChangeTarget& target) {
    return {target.image, "disk " + std::to_string(target.disk) + " holds no file system d88cut knows; d88info " +
                              printable(target.image) + " shows what it holds", "no_file_system"};
}

// The kind strings are what callers tell refusals apart by, so they must stay as they are when a
// sentence is reworded. Several cases read listing.format without a test, which holds as long as
// those statuses are given for a recognized file system; NoFileSystem has its own case that does
// not touch it.
Refusal changeRefusal(const ChangeTarget& target, const d88fs::ChangeResult& result, const std::string& file,
                      const std::string& name) {
    const std::string disk = "disk " + std::to_string(target.disk);
    const std::string& image = target.image;
    const d88fs::Listing& listing = result.listing;
    const std::string quotedName = "\"" + printable(name) + "\"";
    switch (result.status) {
        // Neither status has words here. Both end at the last return with an empty why, so a
        // caller deals with them first, as putFilesInto does.
        case d88fs::ChangeStatus::Done:
        case d88fs::ChangeStatus::Unreadable: break;
        case d88fs::ChangeStatus::NoFileSystem: return noFileSystem(target);
        case d88fs::ChangeStatus::NotWritable:
            return {image, disk + " holds a " + listing.format->name + " file system, which " + target.writer +
                               " does not write yet; nothing was written", "not_writable"};
        case d88fs::ChangeStatus::Damaged:
            return {image, disk + "'s file system is damaged (" + damageText(target, result) + "); nothing was written", "damaged"};
        case d88fs::ChangeStatus::NameDoesNotFit:
            return {file, "the name " + quotedName + " does not fit " + nameFieldsText(listing.format), "name"};
        case d88fs::ChangeStatus::NameTwice:
            return {file, "the name " + quotedName + " is taken by another file of this call too", "name_twice"};
        case d88fs::ChangeStatus::Exists: return {image, quotedName + " is already on " + disk + "; --force replaces it", "exists"};
        case d88fs::ChangeStatus::NotAFile:
            return {file, quotedName + " or a directory on its way is taken by an entry of the other kind on " + disk,
                    "not_a_file"};
        case d88fs::ChangeStatus::TooLarge:
            return {file, "is larger than " + std::string(listing.format->name) + " can record", "too_large"};
        // Both numbers count clusters, not bytes: a file needing 12 with 9 free reads "it needs 12
        // clusters, 9 are free".
        case d88fs::ChangeStatus::NoRoom:
            return {image, "no room for " + printable(file) + " on " + disk + ": it needs " +
                               std::to_string(result.needed) + " clusters, " + std::to_string(result.free) + " are free",
                    "no_room"};
        case d88fs::ChangeStatus::DirectoryFull:
            return {image, "no room for " + printable(file) + " on " + disk + ": the directory is full", "directory_full"};
        case d88fs::ChangeStatus::NotEmpty:
            return {image, "the directory " + printable(name) + " on " + disk + " is not empty", "not_empty"};
        case d88fs::ChangeStatus::ReadOnly:
            return {image, printable(name) + " on " + disk + " is read-only; --force deletes it all the same", "read_only"};
        // The sector is named by its ID fields C, H, R and N, not by its position on the track.
        case d88fs::ChangeStatus::WriteRefused: {
            const SectorAddress& s = result.sector;
            return {image, "sector C " + std::to_string(s.c) + " H " + std::to_string(s.h) + " R " +
                               std::to_string(s.r) + " N " + std::to_string(s.n) + " of " + disk +
                               " cannot be written: " + writeText(result.write) + "; nothing was written", "write_refused"};
        }
    }
    return {file, "", "unreadable"};
}

}  // namespace d88
