/*
 * Asks the platform itself about argument text and paths, through wide-character calls on Windows
 * and POSIX calls elsewhere.
 */
#include "ArgumentText.h"

#ifdef _WIN32
#include <windows.h>

#include "WidePath.h"
#else
#include <sys/stat.h>
#endif

namespace d88 {

std::string argumentText(const char* argument) {
#ifdef _WIN32
    return utf8Argument(argument);
#else
    return argument;
#endif
}

bool somethingStandsAt(const std::string& path) {
#ifdef _WIN32
    return GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    // lstat does not follow links, so a dangling one still counts.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
#endif
}

}  // namespace d88
