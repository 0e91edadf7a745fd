#include "Options.h"

#include <cstdio>
#include <cstring>

#include "ProgramOutput.h"

namespace d88 {
namespace {

bool is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

}  // namespace

bool parseOptions(int argc, char** argv, const std::vector<Option>& options, Operands where,
                  std::vector<const char*>& operands) {
    std::vector<bool> given(options.size(), false);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (is(arg, "--")) {
            operands.insert(operands.end(), argv + i + 1, argv + argc);
            return true;
        }
        std::size_t o = 0;
        while (o < options.size() && !is(arg, options[o].name)) ++o;
        if (o == options.size()) {
            if (where == Operands::AfterOptions) {
                operands.insert(operands.end(), argv + i, argv + argc);
                return true;
            }
            if (arg[0] == '-' && arg[1] != '\0') return false;
            operands.push_back(arg);
            continue;
        }
        const auto& target = options[o].target;
        if (bool* const* flag = std::get_if<bool*>(&target)) {
            **flag = true;
            continue;
        }
        const bool once = std::holds_alternative<const char**>(target);
        if (i + 1 >= argc || (once && given[o])) return false;
        given[o] = true;
        const char* value = argv[++i];
        if (once) {
            *std::get<const char**>(target) = value;
        } else {
            std::get<std::vector<const char*>*>(target)->push_back(value);
        }
    }
    return true;
}

std::optional<int> answerHelpOrVersion(int argc, char** argv, HelpAsked asked, const char* command,
                                       const std::string& usage, const char* help, int failure) {
    const int end = (asked == HelpAsked::BeforeTheOptionsEnd || argc == 2) ? argc : 1;
    for (int i = 1; i < end && !is(argv[i], "--"); ++i) {
        if (is(argv[i], "--help")) {
            std::printf("%s%s", usage.c_str(), help);
        } else if (is(argv[i], "--version")) {
            std::printf("%s %s\n", command, D88_VERSION);
        } else {
            continue;
        }
        return flushedStdout(command) ? 0 : failure;
    }
    return std::nullopt;
}

}  // namespace d88
