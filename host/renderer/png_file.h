// PNG files of rendered pictures, through libpng: 8-bit RGBA, straight
// (not premultiplied) alpha.
#pragma once

#include <string>

#include "canvas.h"

// False with a one-line reason when the file cannot be written.
bool write_png(const std::string& path, const Image& image, std::string* error);
