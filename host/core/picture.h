// Pictures as the host keeps them: RGBA, 8 bits a channel, row by row from
// the top. Decoded from a module's bitmap resources and scaled to the size
// a gauge is placed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int source_bits = 0;                 // 8 or 24, as the resource holds it
    int palette_size = 0;                // 8-bit resources only
    std::vector<std::uint32_t> pixels;   // 0xAABBGGRR in memory order R, G, B, A

    bool empty() const { return width == 0 || height == 0; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes a DIB as Windows keeps bitmap resources (BITMAPINFOHEADER,
// palette, bits; no file header). 8- and 24-bit uncompressed only.
std::optional<Picture> decode_dib(const void* bytes, std::uint32_t size, std::string* error = nullptr);

// The width and height a DIB declares, checked as decode_dib checks them,
// without decoding its bits.
struct DibSize {
    int width = 0, height = 0;
};
std::optional<DibSize> dib_size(const void* bytes, std::uint32_t size, std::string* error = nullptr);

// Decodes a .bmp file: the file header ("BM", the offset of the bits),
// then a DIB as decode_dib reads it.
std::optional<Picture> decode_bmp_file(const void* bytes, std::size_t size, std::string* error = nullptr);

// Nearest-neighbour scaling to an exact size.
Picture scale_picture(const Picture& source, int width, int height);
