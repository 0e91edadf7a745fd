/*
 * Prepares a batch of files for one disk and hands it over in a single call. putFilesInto detects
 * the file system, converts names and directories by its rules, settles types and addresses, and
 * refuses options the format cannot record, all before d88fs::putFiles is called. File contents
 * are not loaded during that preparation; each file carries a callback that fetches them. A
 * failure afterwards is matched to its input by index and put into words here or by changeRefusal.
 */
#include "PutFiles.h"

#include <algorithm>
#include <cstring>

#include "Format.h"
#include "InputName.h"
#include "Printable.h"

namespace d88 {
namespace {

// A type that was given wins over the extension. Anything but "bas" and "asc" becomes Binary, so a
// misspelt type has to be caught earlier, with isTypeName.
d88fs::FileType fileType(const char* type, const d88fs::NameBytes& name) {
    const std::string given = type != nullptr ? type : defaultTypeName(name);
    return given == "bas" ? d88fs::FileType::Basic : given == "asc" ? d88fs::FileType::Ascii : d88fs::FileType::Binary;
}

// The hint about --as is added when renamable is set, which suits a lone file; a directory part
// passes false because --as would not change it.
Refusal nameRefusal(const std::string& file, const std::string& name, const d88fs::Format* format, bool renamable) {
    return {file, "the name \"" + printable(name) + "\" does not fit " + nameFieldsText(format) +
                      (renamable ? "; give another with --as" : ""),
            "name"};
}

}  // namespace

const char* defaultTypeName(const d88fs::NameBytes& name) {
    std::string extension(name.extension.begin(), name.extension.end());
    // Folds ASCII letters alone and without the locale, so "Bas" matches "BAS" while bytes above
    // 0x7F stay as they are.
    for (char& c : extension) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return extension == "BAS" ? "bas" : extension == "ASC" || extension == "TXT" ? "asc" : "bin";
}

bool isTypeName(const std::string& type) { return type == "bas" || type == "asc" || type == "bin"; }

// Text must not be null. An empty string and a bare "0x" are refused, and so are signs and spaces.
// After a false return value may hold a partial result.
bool parseAddress(const char* text, unsigned& value) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* p = hex ? text + 2 : text;
    if (*p == '\0') return false;
    value = 0;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            // Setting bit 0x20 turns an upper-case letter into its lower-case one: 'B' becomes
            // 'b', giving 11.
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return false;
        }
        value = value * (hex ? 16u : 10u) + digit;
        // Checked after each digit, so value is at most 0xFFFF before the next step and the
        // multiplication cannot overflow: 65536 is refused at its last digit.
        if (value > 0xFFFF) return false;
    }
    return true;
}

std::optional<Refusal> putFilesInto(d88fs::DiskDevices& disk, const ChangeTarget& target, const PutOptions& options,
                                    const std::vector<PutInput>& inputs) {
    const d88fs::Detection found = d88fs::detect(disk);
    // Without a known format these rules are placeholders: names are then not converted, and the
    // outcome is left to putFiles.
    const d88fs::NameRules rules = found.format != nullptr ? found.format->names : d88fs::NameRules{false, false};
    const std::string code = d88fs::formatCode(found.format);
    const bool fat = code == "fat12";

    std::string unreadable;  // why the file a change stopped at could not be read
    std::vector<d88fs::NewFile> files;
    bool typed = false, addressed = false;
    for (const PutInput& input : inputs) {
        if (input.refused) return input.refused;
        d88fs::NewFile file;
        file.date = input.date;
        // The callback holds references to the input and to unreadable, so both must outlive the
        // putFiles call. That is why unreadable is declared outside the loop and the loop variable
        // refers to the caller's vector, not to a copy.
        file.read = [&input, &unreadable](d88fs::Bytes& data) { return input.read(data, unreadable); };
        if (found.format != nullptr && !d88fs::inputName(input.name, rules, file.name)) {
            return nameRefusal(input.file, input.name, found.format, options.renamable);
        }
        if (options.to) {
            const std::string& to = *options.to;
            std::size_t from = 0;
            while (from <= to.size()) {
                // With no further slash, find gives npos and min turns it into the length. "A/B"
                // yields A, then B, then from is 4, past the length 3, and the loop ends. Empty
                // parts are skipped, so "/A//B/" gives the same directories, and an empty string
                // gives none.
                const std::size_t slash = std::min(to.find('/', from), to.size());
                const std::string part = to.substr(from, slash - from);
                from = slash + 1;
                if (part.empty()) continue;
                d88fs::NameBytes bytes;
                if (found.format != nullptr && !d88fs::inputName(part, rules, bytes)) {
                    return nameRefusal(to, part, found.format, false);
                }
                file.directory.push_back(bytes);
            }
        }
        // Both flags gather over the whole batch, so one file with a type or an address is enough
        // to refuse the batch on a format that records none.
        typed = typed || input.type != nullptr;
        addressed = addressed || input.load || input.exec;
        file.type = fat ? d88fs::FileType::Data : fileType(input.type, file.name);
        // An address that was not given becomes 0; files of other types keep the defaults of
        // NewFile.
        if (file.type == d88fs::FileType::Binary) {
            file.loadAddress = input.load.value_or(0);
            file.execAddress = input.exec.value_or(0);
        }
        files.push_back(std::move(file));
    }
    const std::string disk0 = "disk " + std::to_string(target.disk) + "'s ";
    if (found.format != nullptr && !fat && options.to) {
        return Refusal{target.image, disk0 + found.format->name + " file system has no directories; --to is for FAT12",
                       "options"};
    }
    if (code == "n88_basic" && addressed) {
        return Refusal{target.image, disk0 + "N88-BASIC file system records no addresses; --load and --exec are for "
                                              "Hu-BASIC", "options"};
    }
    if (fat && (typed || addressed)) {
        return Refusal{target.image, disk0 + "FAT12 file system records no types or addresses; --type, --load and "
                                              "--exec are for N88-BASIC and Hu-BASIC", "options"};
    }

    const d88fs::ChangeResult result = d88fs::putFiles(disk, files, target.force);
    if (result.status == d88fs::ChangeStatus::Done) return std::nullopt;
    // One NewFile was added for each input, in order, so the index in the result is also the index
    // of the input.
    const PutInput& at = inputs[result.file < inputs.size() ? result.file : 0];
    // Worded here rather than in changeRefusal because this place knows the directory asked for
    // and whether another name may be given.
    if (result.status == d88fs::ChangeStatus::NameDoesNotFit) {
        const std::string name = options.to ? *options.to + "/" + at.name : at.name;
        return nameRefusal(at.file, name, result.listing.format, options.renamable);
    }
    if (result.status == d88fs::ChangeStatus::Unreadable) return Refusal{at.file, unreadable, "unreadable"};
    return changeRefusal(target, result, at.file, at.name);
}

}  // namespace d88
