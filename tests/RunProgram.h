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

// What a program wrote to a text stream, with Windows' CR LF line ends read
// back as LF so that one expectation serves every platform.
inline std::string fileText(const std::string& path) {
    const Bytes bytes = readFile(path);
    std::string text(bytes.begin(), bytes.end());
#ifdef _WIN32
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
#endif
    return text;
}

// A program path given from the tests' working directory, made absolute.
inline std::string programPath(const char* relative) {
    return std::filesystem::absolute(relative).lexically_normal().string();
}

// Runs program (an absolute path) with args in cwd. Its output is caught in
// files in logs; stdoutRedirect, when given, is the shell redirection used
// for standard output instead, and out is then left empty.
inline Result runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const TempDir& logs,
                         const std::string& stdoutRedirect = "") {
    const std::string out = logs.file("stdout.txt");
    const std::string err = logs.file("stderr.txt");
#ifdef _WIN32
    std::string command = "cd /d \"" + cwd.string() + "\" && \"" + program + "\"";
#else
    std::string command = "cd \"" + cwd.string() + "\" && \"" + program + "\"";
#endif
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    command += " " + (stdoutRedirect.empty() ? ">\"" + out + "\"" : stdoutRedirect) + " 2>\"" + err + "\"";
#ifdef _WIN32
    // Under Wine the shell itself now and then fails to start (its DLLs do
    // not initialise), and then nothing ran: not even the redirections made
    // their files. Such a run is made again; one that started is never.
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::filesystem::remove(err);
        status = std::system(command.c_str());
        if (std::filesystem::exists(err)) break;
    }
#else
    int status = std::system(command.c_str());
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, stdoutRedirect.empty() ? fileText(out) : "", fileText(err)};
}

}  // namespace d88test
