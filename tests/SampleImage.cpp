// Writes a standard sample disk image, so that d88cut can be seen at work
// without an image of one's own.
#include <cstdio>
#include <exception>

#include "ImageBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "d88-sample-image");
        return 1;
    }
    try {
        d88test::writeFile(argv[1], d88test::buildImage({d88test::standardDisk()}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-sample-image: %s\n", e.what());
        return 1;
    }
    return 0;
}
