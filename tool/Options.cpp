/*
 * Walks a command line against a table of options, writing each value straight through the pointer
 * the table gives and collecting the rest as operands. When an argument looks like an option but
 * is none, the closest known name is kept beside it for reportUnknownOption to suggest. The parser
 * prints nothing itself; its caller does that once parsing has failed. Help and version are found
 * by a separate scan that does not consult the table, so a program can answer them before it
 * parses.
 */
#include "Options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "Printable.h"
#include "ProgramOutput.h"

namespace d88 {
namespace {

bool is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

// The options every program answers besides its table's.
constexpr const char* kHelpAndVersion[] = {"--help", "--version"};

bool looksLikeOption(const char* arg) { return arg[0] == '-' && arg[1] == '-' && arg[2] != '\0'; }

// Edits too many for an option to be near another.
constexpr std::size_t kFar = 3;

// The edit distance between a and b (characters added, dropped or changed),
// or kFar when their lengths alone differ by that much: a long argument costs
// no more than a short one.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // The sizes are unsigned, so the smaller is taken from the larger. Each edit changes the
    // length by at most one, so the distance is never below this difference.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) >= kFar) return kFar;
    // One row of the usual table is enough: after round i, row[j] is the distance from the first i
    // characters of a to the first j of b. diagonal saves the value of the round before at j - 1,
    // which the row has already overwritten. Two swapped letters cost 2, so "--fromat" is still
    // near "--format".
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option arg is nearest to, as UnknownOption says; none when no option
// is near.
const char* nearestOption(const std::string& arg, const std::vector<const char*>& names) {
    const char* prefixOf = nullptr;
    std::size_t prefixes = 0;
    for (const char* name : names) {
        if (std::strncmp(name, arg.c_str(), arg.size()) == 0) {
            prefixOf = name;
            ++prefixes;
        }
    }
    // When several names share the prefix, the distance decides. With d88new's table "--for"
    // begins both "--format" and "--force"; the first differs by 3 in length and counts as kFar,
    // the second is 2 edits away and wins.
    if (prefixes == 1) return prefixOf;
    const char* nearest = nullptr;
    std::size_t best = kFar;
    for (const char* name : names) {
        const std::size_t distance = editDistance(arg, name);
        // Strictly less, so the earlier name wins a tie and one at kFar is never taken.
        if (distance < best) {
            nearest = name;
            best = distance;
        }
    }
    return nearest;
}

// arg as an unknown option, when it looks like one and is no option at all.
UnknownOption unknownOption(const char* arg, const std::vector<Option>& options) {
    std::vector<const char*> names;
    for (const Option& option : options) names.push_back(option.name);
    names.insert(names.end(), std::begin(kHelpAndVersion), std::end(kHelpAndVersion));
    const bool known = std::any_of(names.begin(), names.end(), [&](const char* name) { return is(arg, name); });
    if (!looksLikeOption(arg) || known) return {};
    return {arg, nearestOption(arg, names)};
}

}  // namespace

bool parseOptions(int argc, char** argv, const std::vector<Option>& options, Operands where,
                  std::vector<const char*>& operands, UnknownOption& unknown) {
    std::vector<bool> given(options.size(), false);
    bool parsed = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (is(arg, "--")) {
            operands.insert(operands.end(), argv + i + 1, argv + argc);
            // Not simply true: an error met before the "--" still counts.
            return parsed;
        }
        std::size_t o = 0;
        while (o < options.size() && !is(arg, options[o].name)) ++o;
        if (o == options.size()) {
            // Plain operands give an empty UnknownOption, so the search goes on until a real one
            // is found, and later ones do not replace it.
            if (unknown.arg == nullptr) unknown = unknownOption(arg, options);
            if (where == Operands::AfterOptions) {
                operands.insert(operands.end(), argv + i, argv + argc);
                return parsed;
            }
            // "-" alone is an operand. Something like "-x" is an error too, though it is not kept
            // as an unknown option, which needs two dashes.
            if (arg[0] == '-' && arg[1] != '\0') {
                parsed = false;
            } else {
                operands.push_back(arg);
            }
            continue;
        }
        const auto& target = options[o].target;
        if (bool* const* flag = std::get_if<bool*>(&target)) {
            **flag = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        // Stepping i past the value keeps it from being read as an option: "--name --force" gives
        // the name "--force" and sets no flag.
        const char* value = argv[++i];
        if (const char** const* once = std::get_if<const char**>(&target)) {
            // A repeat is noted but the loop runs on, so that a later unknown option can still be
            // found.
            parsed = parsed && !given[o];
            given[o] = true;
            **once = value;
        } else {
            std::get<std::vector<const char*>*>(target)->push_back(value);
        }
    }
    return parsed;
}

void reportUnknownOption(const char* command, const UnknownOption& unknown) {
    if (unknown.arg == nullptr) return;
    // The argument is the user's text and goes through printable; the suggestion comes from the
    // program's own names and needs no such step.
    std::fprintf(stderr, "%s: unknown option %s", command, printable(unknown.arg).c_str());
    if (unknown.nearest != nullptr) std::fprintf(stderr, "; did you mean %s?", unknown.nearest);
    std::fputc('\n', stderr);
}

std::optional<int> answerHelpOrVersion(int argc, char** argv, HelpAsked asked, const char* command,
                                       const std::string& usage, const char* help, int failure) {
    // An end of 1 leaves the loop nothing to look at, so AsTheOnlyArgument answers only when argc
    // is 2.
    const int end = (asked == HelpAsked::BeforeTheOptionsEnd || argc == 2) ? argc : 1;
    for (int i = 1; i < end && !is(argv[i], "--"); ++i) {
        if (is(argv[i], "--help")) {
            std::printf("%s%s", usage.c_str(), help);
        } else if (is(argv[i], "--version")) {
            std::printf("%s %s\n", command, D88_VERSION);
        } else {
            continue;
        }
        // Output is buffered, so a full disk or closed pipe may show only at the flush; the status
        // waits for it.
        return flushedStdout(command) ? 0 : failure;
    }
    return std::nullopt;
}

}  // namespace d88
