// The words the JSON documents and the page name an output's values by.
#pragma once

#include "Output.h"

namespace d88 {

const char* cutStatusCode(CutStatus status);  // "whole", "short", "not_written"

}  // namespace d88
