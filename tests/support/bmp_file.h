// BMP files for panel folders, written by the tests: 24-bit, or 8-bit with
// a palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmp_detail {

inline void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
inline void put32(std::string& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace bmp_detail

// A BMP file: 24-bit, or 8-bit with the palette given; pixels row by row
// from the top, as 0xRRGGBB or palette indices.
inline std::string bmp(int width, int height, const std::vector<std::uint32_t>& pixels, const std::vector<std::uint32_t>& palette = {}) {
    int bits = palette.empty() ? 24 : 8;
    int stride = (width * bits / 8 + 3) & ~3;
    std::string out = "BM";
    unsigned offset = 14 + 40 + static_cast<unsigned>(palette.size()) * 4;
    bmp_detail::put32(out, offset + stride * height);
    bmp_detail::put32(out, 0);
    bmp_detail::put32(out, offset);
    bmp_detail::put32(out, 40);
    bmp_detail::put32(out, width);
    bmp_detail::put32(out, height);
    bmp_detail::put16(out, 1);
    bmp_detail::put16(out, bits);
    for (int i = 0; i < 6; ++i) bmp_detail::put32(out, i == 4 ? static_cast<unsigned>(palette.size()) : 0);
    for (std::uint32_t colour : palette) bmp_detail::put32(out, colour);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (bits == 8) {
                row += static_cast<char>(p);
            } else {
                row += static_cast<char>(p & 0xFF);
                row += static_cast<char>(p >> 8 & 0xFF);
                row += static_cast<char>(p >> 16 & 0xFF);
            }
        }
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}
