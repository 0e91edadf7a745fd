// The page's interface to the core: plain C functions over bytes in the
// module's memory, called from the Web Worker.
//
// The page copies an image into the buffer d88_input returns, calls d88_run
// and reads the results through the getters, which stay valid until the next
// d88_input. Nothing here prints; every answer is a return value.
#pragma once

#include <cstddef>

extern "C" {

// What d88_run made of the image. Every value but D88_DONE means no file was cut.
enum D88WebStatus {
    D88_DONE = 0,           // the report and every file that could be cut
    D88_EMPTY = 1,          // the file holds no byte
    D88_TOO_LARGE = 2,      // larger than d88_max_image_size
    D88_NO_DISK = 3,        // shorter than one complete image header
    D88_NOTHING_TO_CUT = 4  // disks found, but no run's first sector could be read
};

// The largest image the page takes, in bytes.
std::size_t d88_max_image_size();

// Drops the results of the last run and returns a buffer of size bytes for
// the next image, or null when size is above d88_max_image_size.
unsigned char* d88_input(std::size_t size);

// Reads the image in the input buffer; name is the file's name, UTF-8, as the
// report shows it. Returns a D88WebStatus.
int d88_run(const char* name);

// The report as d88info --json prints it, and the SVG map of the first disk,
// drawn on the first call; zero-terminated UTF-8.
const char* d88_json();
const char* d88_map();

// The files cut, in d88cut's order, each exactly as d88cut writes it.
int d88_file_count();
const char* d88_file_name(int index);
const unsigned char* d88_file_data(int index);
std::size_t d88_file_size(int index);
}
