// Why a change to an image was refused, as the line that says so: the file
// it names (the image, or a file being put in) and what is wrong. A program
// writes "program: file: why"; the page shows "file: why".
#pragma once

#include <string>

namespace d88 {

struct Refusal {
    std::string file;
    std::string why;
};

}  // namespace d88
