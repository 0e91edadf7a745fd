// Why a change to an image was refused, as the line that says so: the file
// it names (the image, or a file being put in) and what is wrong, and which
// kind of refusal it is, for the page's words in other languages. A program
// writes "program: file: why"; the page shows "file: why".
#pragma once

#include <string>

namespace d88 {

struct Refusal {
    std::string file;
    std::string why;
    const char* kind;  // "no_room", "name", "exists", ...: see ChangeWords.cpp
};

}  // namespace d88
