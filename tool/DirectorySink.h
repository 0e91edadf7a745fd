// d88cut's files in the current directory, each replaced only by whole new
// contents. A name may hold directories below the current one, separated by
// '/': they are made as needed, and reached through the handles of an
// OutputTree. The image being read is never replaced.
#pragma once

#include <optional>

#include "OutputFile.h"
#include "OutputSink.h"
#include "OutputTree.h"

namespace d88 {

class DirectorySink final : public OutputSink {
public:
    // The image file being read: a name that stands for it, a link or a hard
    // link included, is refused with kIsTheImageBeingRead as reason.
    void keepImage(const FileIdentity& image) { image_ = image; }

    bool write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
               std::string& reason) override;
    bool makeDirectory(const std::string& name, std::string& reason) override;

private:
    std::optional<FileIdentity> image_;
    OutputTree tree_;
};

}  // namespace d88
