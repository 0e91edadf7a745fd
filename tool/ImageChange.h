// What d88put and d88rm share around a change: the image read whole into
// memory, its disk selected and checked, and the changed bytes written as
// every output is, a whole new file renamed over the old one (or -o OUT),
// so that an interrupted run leaves the old image or the new one, whole.
#pragma once

#include <memory>
#include <string>

#include "Change.h"
#include "ChangeWords.h"
#include "EditDevice.h"
#include "ImageEdit.h"
#include "Refusal.h"

namespace d88 {

struct ChangeRequest {
    const char* program;  // "d88put"
    const char* image;
    const char* out;      // nullptr: the image itself
    int disk = 0;
    bool force = false;   // a write-protected disk is written
};

// The image in memory with its disk selected, or an exit status of 1 with
// one line on standard error: an image that cannot be read, is not a
// regular file (a link is followed to one) or that the user may not write
// (unless -o), OUT the image under any name, no such disk, a write-protected
// disk without force.
struct OpenedChange {
    std::unique_ptr<d88edit::ImageEdit> edit;
    std::string target;  // the file replaced: OUT, or the image a link leads to
};
bool openForChange(const ChangeRequest& request, OpenedChange& opened);

// Who changes which disk, for the words of a refusal (change/ChangeWords.h).
ChangeTarget targetOf(const ChangeRequest& request);

// The refusal's line on standard error; false, for the caller to return.
bool sayRefusal(const ChangeRequest& request, const Refusal& refusal);

// The changed image written over its target; false with a line said.
bool saveChange(const ChangeRequest& request, const OpenedChange& opened);

}  // namespace d88
