// Runs a built program through the shell in a given directory and collects
// its exit status, standard output and standard error.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "ImageBuilder.h"
#include "TempDir.h"

namespace d88test {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string fileText(const std::string& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs program with args in cwd. Its output is caught in files in logs;
// stdoutRedirect, when given, is the shell redirection used for standard
// output instead, and out is then left empty.
inline Result runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const TempDir& logs,
                         const std::string& stdoutRedirect = "") {
    const std::string out = logs.file("stdout.txt");
    const std::string err = logs.file("stderr.txt");
    std::string command = "cd \"" + cwd.string() + "\" && \"" + program + "\"";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    command += " " + (stdoutRedirect.empty() ? ">\"" + out + "\"" : stdoutRedirect) + " 2>\"" + err + "\"";
    int status = std::system(command.c_str());
#ifndef _WIN32
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, stdoutRedirect.empty() ? fileText(out) : "", fileText(err)};
}

}  // namespace d88test
