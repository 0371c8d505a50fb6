/*
 * Writes and reads PNG pictures through libpng, turning premultiplied pixels into straight alpha
 * on the way out and leaving them straight on the way in. Writing uses the row interface, whose
 * errors jump back into write_png to be cleaned up there. Reading takes the whole file into
 * memory, checks the size in its header and then decodes it through libpng's simplified interface.
 */
#include "png_file.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/scenario/scenario.h"

namespace {

// Carries libpng's message across the jump: the error handler fills it and write_png reads it
// afterwards.
struct PngFailure {
    std::string message;
};

// libpng does not allow an error handler to return, so this one jumps to the setjmp in write_png
// once the message is kept.
void on_png_error(png_structp png, png_const_charp message) {
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

// Divides the colour channels by alpha, rounding to nearest through alpha / 2: at alpha 128 a
// channel of 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and so never reaches the
// division. The cap holds a channel larger than its alpha within 8 bits.
std::uint32_t straight_pixel(std::uint32_t pixel) {
    std::uint32_t alpha = pixel >> 24;
    if (alpha == 255 || alpha == 0) return alpha == 0 ? 0 : pixel;
    auto channel = [&](std::uint32_t value) { return std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha); };
    return channel(pixel & 0xFF) | channel(pixel >> 8 & 0xFF) << 8 | channel(pixel >> 16 & 0xFF) << 16 | alpha << 24;
}


bool write_png(const std::string& path, const Image& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    // Tested before fopen, since "wb" would already have emptied an existing file.
    if (image.empty()) return fail("the picture is empty");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail("cannot write the file");

    // Rows in memory order R, G, B, A, as the pixels are kept.
    std::vector<std::uint32_t> row(static_cast<size_t>(image.width));
    // Made before the setjmp, like row, so both outlive a jump back and are destroyed normally on
    // return.
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return fail("out of memory");
    }
    // Returns 0 at first and 1 when on_png_error jumps here, so a libpng error in any step below
    // frees the structures and closes the file in this one place.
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
            std::uint32_t pixel = straight_pixel(from[x]);
            // Storing byte by byte puts R, G, B, A in the file's order whatever the byte order of
            // the machine.
            auto* bytes = reinterpret_cast<unsigned char*>(&row[static_cast<size_t>(x)]);
            bytes[0] = pixel & 0xFF, bytes[1] = pixel >> 8 & 0xFF, bytes[2] = pixel >> 16 & 0xFF, bytes[3] = pixel >> 24;
        }
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    bool closed = std::fclose(file) == 0;
    return closed ? true : fail("cannot finish the file");
}

bool read_png(const std::string& path, Image& image, std::string* error) {
    std::string bytes;
    if (!read_checked_file(path, path, "it", PICTURE_FILE_BOUND, bytes, error)) return false;
    png_image png;
    // The simplified interface wants the structure zeroed and its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    auto fail = [&](const std::string& why) {
        png_image_free(&png);
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return fail(std::string("not a PNG picture: ") + png.message);
    // Judged from the header before image is resized, so an oversized picture costs no pixel
    // memory. The product is taken in long long because two 32-bit sides could overflow.
    if (png.width == 0 || png.height == 0 || png.width > PLACED_SIDE_MAX || png.height > PLACED_SIDE_MAX ||
        static_cast<long long>(png.width) * png.height > PLACED_PICTURE_MAX_PIXELS)
        return fail("a picture of " + std::to_string(png.width) + "x" + std::to_string(png.height) + " pixels is beyond what is drawn");
    // Set after the header is read, which fills in the file's own format; libpng then converts to
    // four bytes a pixel. A failure in decoding leaves image already resized.
    png.format = PNG_FORMAT_RGBA;
    image.resize(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return fail(png.message);
    return true;
}
