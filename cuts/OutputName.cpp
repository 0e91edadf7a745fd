#include "OutputName.h"

#include "CaseFold.h"
#include "ShiftJis.h"
#include "Utf8.h"

#include <algorithm>
#include <map>
#include <set>

namespace d88fs {
namespace {

void appendEscape(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

bool escaped(unsigned char b) {
    switch (b) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '%':
            return true;
        default:
            return b < 0x20 || b >= 0x7F;
    }
}

// The bytes of one field, without its trailing spaces, as UTF-8.
void appendField(std::string& out, const Bytes& field, const NameRules& rules) {
    std::size_t length = field.size();
    while (length > 0 && field[length - 1] == ' ') --length;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char b = field[i];
        if (rules.firstByte05IsE5 && i == 0 && b == 0x05) b = 0xE5;
        if (rules.shiftJisPairs && isLead(b) && i + 1 < length && isTrail(field[i + 1])) {
            const std::string pair = shiftJisPair(b, field[i + 1]);
            if (!pair.empty()) {
                out += pair;
                ++i;
                continue;
            }
        }
        if (b >= 0xA1 && b <= 0xDF) {
            d88::appendUtf8(out, 0xFF61u + (b - 0xA1u));
        } else if (escaped(b)) {
            appendEscape(out, b);
        } else {
            out += static_cast<char>(b);
        }
    }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool deviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    std::transform(base.begin(), base.end(), base.begin(), lower);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (base == device) return true;
    }
    if (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0) return false;
    // COM and LPT with a digit 1-9, or with a superscript one, two or three
    // (U+00B9, U+00B2, U+00B3), which Windows takes for 1, 2 and 3.
    const std::string digit = base.substr(3);
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string outputName(const Bytes& name, const Bytes& extension, const NameRules& rules) {
    std::string out;
    appendField(out, name, rules);
    const bool blank = std::all_of(extension.begin(), extension.end(), [](unsigned char b) { return b == ' '; });
    if (!blank) {
        out += '.';
        appendField(out, extension, rules);
    }
    if (out.empty()) return "_";
    if (out.back() == '.' || out.back() == ' ') {
        const char last = out.back();
        out.pop_back();
        out += last == '.' ? "%2E" : "%20";
    }
    if (deviceName(out)) out.insert(out.begin(), '_');
    return out;
}

std::vector<std::string> distinctNames(const std::vector<std::string>& names) {
    std::set<std::string> given;  // folded names of every entry
    for (const std::string& name : names) given.insert(d88::foldCase(name));
    std::set<std::string> used;   // folded names handed out so far
    // The next number to try for a folded name, so that a name repeated
    // thousands of times costs no more than once per repeat.
    std::map<std::string, std::size_t> next;
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        const std::string key = d88::foldCase(name);
        if (used.insert(key).second) {
            out.push_back(name);
            continue;
        }
        const std::size_t dot = name.rfind('.');
        const std::size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
        std::size_t& k = next.emplace(key, 2).first->second;
        // Each number is refused only for a name given or handed out, at most
        // twice names.size() of them, so this ends.
        for (;; ++k) {
            const std::string candidate = name.substr(0, split) + "~" + std::to_string(k) + name.substr(split);
            const std::string taken = d88::foldCase(candidate);
            if (given.count(taken) == 0 && used.insert(taken).second) {
                out.push_back(candidate);
                ++k;
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> outputPaths(const Listing& listing) {
    const std::size_t count = listing.entries.size();
    std::vector<std::string> own(count);
    // Siblings by directory, in directory order; the root is parent -1.
    std::vector<std::vector<std::size_t>> children(count + 1);
    const NameRules rules = listing.format != nullptr ? listing.format->names : NameRules{false, false};
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = listing.entries[i];
        const int parent = e.parent;
        const std::size_t slot = parent >= 0 && static_cast<std::size_t>(parent) < i ? static_cast<std::size_t>(parent) + 1 : 0;
        children[slot].push_back(i);
        own[i] = outputName(e.name, e.extension, rules);
    }
    for (const std::vector<std::size_t>& siblings : children) {
        std::vector<std::string> names;
        for (std::size_t i : siblings) names.push_back(own[i]);
        const std::vector<std::string> distinct = distinctNames(names);
        for (std::size_t k = 0; k < siblings.size(); ++k) own[siblings[k]] = distinct[k];
    }
    // A parent always comes before what it holds, so its path is complete.
    std::vector<std::string> paths(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int parent = listing.entries[i].parent;
        paths[i] = parent >= 0 && static_cast<std::size_t>(parent) < i
                       ? paths[static_cast<std::size_t>(parent)] + "/" + own[i]
                       : own[i];
    }
    return paths;
}

}  // namespace d88fs
