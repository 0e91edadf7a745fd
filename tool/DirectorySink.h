// d88cut's files in the current directory, each replaced only by whole new
// contents. A name may hold directories below the current one, separated by
// '/': they are made as needed.
#pragma once

#include "OutputSink.h"

namespace d88 {

class DirectorySink final : public OutputSink {
public:
    bool write(const char* name, const unsigned char* data, std::size_t size, std::string& reason) override;
    bool makeDirectory(const std::string& name, std::string& reason) override;
};

}  // namespace d88
