// Byte images of the generated resources.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

using Bytes = std::vector<std::uint8_t>;

struct Indexed {
    std::vector<Rgb> palette;           // at most the palette size asked for
    std::vector<std::uint8_t> indices;  // row by row from the top
};

// Reduces a picture to at most palette_size colours. Exact when the picture
// has no more; otherwise median cut. Pure black stays pure black and
// nothing else becomes pure black, so "transparent" survives quantising.
Indexed quantise(const Canvas& canvas, int palette_size);

// A DIB as Windows keeps a bitmap resource: BITMAPINFOHEADER, the palette
// (palette_size entries, for 8 bits), the rows bottom-up padded to 4 bytes.
Bytes encode_dib(const Canvas& canvas, int bits, int palette_size);

// A .bmp file: the 14-byte file header followed by the DIB.
Bytes bmp_file(const Bytes& dib, int palette_size);

// A RIFF/WAVE file, PCM, one channel, 22050 samples per second, 8 bits.
Bytes wave_file(const std::vector<std::uint8_t>& samples, bool fact_chunk);
