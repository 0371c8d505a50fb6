/*
 * Writes a premultiplied picture to disk as an RGBA PNG, one converted row at a time. libpng
 * reports a failure by jumping back into write_png, which then frees the libpng structures, closes
 * the file and returns the reason through fail.
 */
#include "png_file.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct PngFailure {
    std::string message;
};

// libpng requires that an error handler never returns, so the message is stored in the caller's
// PngFailure before the jump.
void on_png_error(png_structp png, png_const_charp message) {
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Divides premultiplied colour by alpha, rounding to nearest: channel 64 at alpha 128 gives (16320
// + 64) / 128 = 128. Alpha 0 yields 0, which avoids dividing by zero, and a channel above its
// alpha is capped at 255.
std::uint32_t straight(std::uint32_t pixel) {
    std::uint32_t alpha = pixel >> 24;
    if (alpha == 255 || alpha == 0) return alpha == 0 ? 0 : pixel;
    auto channel = [&](std::uint32_t value) { return std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha); };
    return channel(pixel & 0xFF) | channel(pixel >> 8 & 0xFF) << 8 | channel(pixel >> 16 & 0xFF) << 16 | alpha << 24;
}

}  // namespace

bool write_png(const std::string& path, const Image& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    if (image.empty()) return fail("the picture is empty");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail("cannot write the file");

    // Rows in memory order R, G, B, A, as the pixels are kept.
    std::vector<std::uint32_t> row(static_cast<size_t>(image.width));
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return fail("out of memory");
    }
    // Errors in the libpng calls below resume here with a nonzero result. Keep png, info and file
    // unchanged after this point, and create no objects with destructors below it, since the jump
    // would skip them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return fail(failure.message.empty() ? "libpng failed" : failure.message);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* from = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t pixel = straight(from[x]);
            auto* bytes = reinterpret_cast<unsigned char*>(&row[static_cast<size_t>(x)]);
            bytes[0] = pixel & 0xFF, bytes[1] = pixel >> 8 & 0xFF, bytes[2] = pixel >> 16 & 0xFF, bytes[3] = pixel >> 24;
        }
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at closing, so a full disk can first show here.
    bool closed = std::fclose(file) == 0;
    return closed ? true : fail("cannot finish the file");
}
