// PNG files of rendered pictures, through libpng: 8-bit RGBA, straight
// (not premultiplied) alpha.
#pragma once

#include <string>

#include "canvas.h"

// False with a one-line reason when the file cannot be written.
bool write_png(const std::string& path, const Image& image, std::string* error);

// A picture's pixel as a PNG file holds it: straight alpha.
std::uint32_t straight_pixel(std::uint32_t premultiplied);

// Reads a PNG file of any colour type as 8-bit RGBA, straight alpha, as
// write_png wrote it (at most PLACED_PICTURE_MAX_PIXELS); false with a
// one-line reason.
bool read_png(const std::string& path, Image& image, std::string* error);
