/*
 * Looks up each named path in the disk's listing and passes the entry numbers found to one removal
 * call, so an unknown path is refused before the disk is touched.
 */
#include "RemoveFiles.h"

#include <algorithm>

#include "Change.h"
#include "OutputName.h"
#include "Printable.h"

namespace d88 {

std::optional<Refusal> removeFilesAt(d88fs::DiskDevices& disk, const ChangeTarget& target,
                                     const std::vector<std::string>& paths) {
    const d88fs::Listing listing = d88fs::listFiles(disk);
    if (listing.format == nullptr) return noFileSystem(target);
    const std::vector<std::string> listed = d88fs::outputPaths(listing);
    std::vector<std::size_t> entries;
    std::vector<std::string> names;
    for (const std::string& name : paths) {
        const auto found = std::find(listed.begin(), listed.end(), name);
        if (found == listed.end()) {
            return Refusal{target.image, "there is no " + printable(name) + " on disk " + std::to_string(target.disk) +
                                             "; d88info " + printable(target.image) + " lists its files", "no_such_file"};
        }
        // Paths stand in entry order, so a path's position in listed is the entry number
        // removeFiles takes.
        const auto index = static_cast<std::size_t>(found - listed.begin());
        // A repeated path adds to neither vector, which keeps entries and names parallel: for A,
        // B, A both hold two items.
        if (std::find(entries.begin(), entries.end(), index) != entries.end()) continue;
        entries.push_back(index);
        names.push_back(name);
    }
    const d88fs::ChangeResult result = d88fs::removeFiles(disk, entries, target.force);
    if (result.status == d88fs::ChangeStatus::Done) return std::nullopt;
    // result.file counts within entries, not within the listing, so it indexes names; a value past
    // the end gives an empty name.
    const std::string name = result.file < names.size() ? names[result.file] : std::string();
    return changeRefusal(target, result, name, name);
}

}  // namespace d88
