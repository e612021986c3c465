// A Targa file that molray wrote, read whole for the bench tools that try
// PNG settings on its rows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

struct TargaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // blue, green, red, bottom row first
};

// False when the file cannot be opened or is shorter than its header says.
inline bool read_targa_image(const char* path, TargaImage& image) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    unsigned char header[18];
    bool read = std::fread(header, 1, 18, in) == 18;
    if (read) {
        image.width = header[12] | header[13] << 8;
        image.height = header[14] | header[15] << 8;
        image.pixels.assign(3 * std::size_t(image.width) * std::size_t(image.height), 0);
        read = std::fread(image.pixels.data(), 1, image.pixels.size(), in) == image.pixels.size();
    }
    std::fclose(in);
    return read;
}
