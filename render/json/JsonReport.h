// The report as one JSON document for any number of images: what
// d88info --json prints. Its fields are listed in the README.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DatFile.h"
#include "ImageReport.h"

namespace d88 {

// Raised when a field is renamed, removed or changes its meaning.
constexpr int kJsonFormatVersion = 1;

// Writes the document to a stream image by image, as the reports are made,
// so that memory does not grow with the number of images and a stream that
// fails (a closed pipe) shows at once in its error flag.
class JsonStream {
public:
    // dats, when given, are listed before the images.
    explicit JsonStream(std::FILE* out, const std::vector<DatFileInfo>* dats = nullptr);
    ~JsonStream();
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    // Writes one image and flushes it to the stream.
    void add(const ImageReport& image);
    // Closes the document.
    void finish();

private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

// The whole document in memory.
std::string renderJson(const std::vector<ImageReport>& images, const std::vector<DatFileInfo>* dats = nullptr);

}  // namespace d88
