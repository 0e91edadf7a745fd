// The command lines of d88cut, d88info and d88diff: a table of options, each
// a flag or taking the next argument as its value, "--" ending the options;
// and the answer to --help and --version.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace d88 {

// An option's name and where what it is given goes: a flag is set, and may
// be given more than once; a value is the next argument, whatever it is, and
// may be given once; a list gets the next argument each time it is given.
struct Option {
    const char* name;
    std::variant<bool*, const char**, std::vector<const char*>*> target;
};

// Where the arguments that are no option, the operands, may stand.
enum class Operands {
    // Anywhere among the options: "-" and every argument that does not
    // start with '-'; any other that is no option in the table is a usage
    // error.
    Anywhere,
    // After the options: the first argument that is no option in the table
    // ends them, and it and every one after it are operands.
    AfterOptions,
};

// An argument where options stand that looks like one, "--" and at least
// one more character, and is none of the table's nor --help or --version;
// with the nearest of those: the one it is a prefix of, when it is a
// prefix of exactly one, else the first within 2 edits that no other is
// nearer.
struct UnknownOption {
    const char* arg = nullptr;      // none was given
    const char* nearest = nullptr;  // none is near enough
};

// Parses the argument vector (program name first) into the options'
// targets and, in order, the operands. "--" ends the options and is no
// operand itself. False for a usage error: an unknown option where the
// operands stand anywhere, a value missing at the end, a value given twice.
// unknown is the first unknown option where options stand: before "--"
// where the operands stand anywhere, the parse going on past a usage error
// to find it; the first operand where they stand after the options.
bool parseOptions(int argc, char** argv, const std::vector<Option>& options, Operands where,
                  std::vector<const char*>& operands, UnknownOption& unknown);

// "COMMAND: unknown option ARG", with "; did you mean NEAREST?" when one is
// near, on standard error; nothing when no unknown option was given.
void reportUnknownOption(const char* command, const UnknownOption& unknown);

// Which arguments --help and --version are looked for in.
enum class HelpAsked {
    // Only the argument, when it is the one there is.
    AsTheOnlyArgument,
    // Any argument before the first "--", the first of the two found
    // answering, whatever else is there.
    BeforeTheOptionsEnd,
};

// Answers --help with usage then help, --version with "COMMAND VERSION", on
// standard output. Returns the exit status, 0 or failure when standard
// output could not take it; none when neither was asked.
std::optional<int> answerHelpOrVersion(int argc, char** argv, HelpAsked asked, const char* command,
                                       const std::string& usage, const char* help, int failure);

}  // namespace d88
