/*
 * Loads bitmap and wave files named by a manifest and refuses, with an ArtError naming the path,
 * whatever the generator does not handle. Both entry points read the whole file into memory
 * through read_all and then pick out fields with a Reader, which checks offsets against the file's
 * length. A bitmap is decoded into a Canvas, while a wave is only checked and its bytes are
 * returned unchanged.
 */
#include "picture_files.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// Larger than any gauge picture or click sound; a file beyond it is refused
// before it is read.
constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;

// The size is taken by seeking to the end and is checked before the buffer is allocated. An empty
// file gives an empty result, which both callers then refuse.
Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ArtError("cannot read " + path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || std::uintmax_t(size) > MAX_FILE_BYTES)
        throw ArtError(path + " is larger than " + std::to_string(MAX_FILE_BYTES >> 20) + " MB");
    in.seekg(0);
    Bytes bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) throw ArtError("cannot read " + path);
    return bytes;
}

// Holds references only, so the bytes and the path must outlive it. Values are read as
// little-endian: the bytes 18 00 in hex are 24.
struct Reader {
    const Bytes& bytes;
    const std::string& path;
    std::uint32_t u16(std::uint64_t at) const {
        need(at, 2);
        return std::uint32_t(bytes[at] | bytes[at + 1] << 8);
    }
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    std::uint32_t u32(std::uint64_t at) const {
        need(at, 4);
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    }
    // The sum is made in 64 bits, so an offset near 0xFFFFFFFF taken from the file cannot wrap
    // round to a small one.
    void need(std::uint64_t at, std::uint64_t length) const {
        if (at + length > bytes.size()) throw ArtError(path + " is cut short");
    }
    [[noreturn]] void fail(const std::string& problem) const { throw ArtError(path + ": " + problem); }
};

}  // namespace

Canvas read_bitmap_file(const std::string& path) {
    Bytes bytes = read_all(path);
    Reader in{bytes, path};
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') in.fail("not a Windows bitmap file (no \"BM\")");
    // The file header takes 14 bytes, so the offsets from 14 on are fields of the bitmap header
    // behind it.
    std::uint32_t pixels_at = in.u32(10);
    std::uint32_t header_size = in.u32(14);
    // Longer Windows headers begin with the same 40 bytes, so they pass and their extra fields are
    // skipped by way of header_size.
    if (header_size < 40) in.fail("an OS/2 bitmap header; save it as a Windows bitmap");
    std::int32_t width = std::int32_t(in.u32(18));
    std::int32_t signed_height = std::int32_t(in.u32(22));
    std::uint32_t bits = in.u16(28), compression = in.u32(30), colours = in.u32(46);
    if (in.u16(26) != 1) in.fail("more than one plane");
    // This has to precede the negation of the height below, which would overflow for the lowest
    // 32-bit value, and it bounds the stride and the canvas.
    if (width <= 0 || width > 4096 || signed_height == 0 || signed_height < -4096 || signed_height > 4096)
        in.fail("a size of " + std::to_string(width) + " x " + std::to_string(signed_height) + " pixels");
    // Compression 3 means the pixels come with colour masks, which start at byte 54, right after
    // the first 40 header bytes.
    if (compression != 0 && !(compression == 3 && bits == 32)) in.fail("compressed; save it uncompressed");
    // 32-bit pixels with masks are read only with the masks of plain BGRX.
    if (compression == 3 && (in.u32(54) != 0x00FF0000 || in.u32(58) != 0x0000FF00 || in.u32(62) != 0x000000FF))
        in.fail("32-bit pixels with colour masks other than 8 bits each of red, green and blue");
    if (bits != 8 && bits != 24 && bits != 32) in.fail(std::to_string(bits) + "-bit pixels (8, 24 or 32 are read)");
    // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
    bool top_down = signed_height < 0;
    int height = top_down ? -signed_height : signed_height;

    std::vector<Rgb> palette;
    if (bits == 8) {
        // Zero in the header stands for the full palette of 256.
        if (colours == 0) colours = 256;
        if (colours > 256) in.fail(std::to_string(colours) + " palette colours");
        std::uint64_t at = 14 + std::uint64_t(header_size);
        in.need(at, std::uint64_t(colours) * 4);
        // Entries are four bytes, blue, green, red and one unused, so the order is turned round
        // for Rgb. The need() above covers them all.
        for (std::uint32_t i = 0; i < colours; ++i)
            palette.push_back({bytes[at + 4 * i + 2], bytes[at + 4 * i + 1], bytes[at + 4 * i]});
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
    std::uint64_t stride = (std::uint64_t(width) * (bits / 8) + 3) & ~std::uint64_t(3);
    // This one check covers every row, padding included, which is what lets the loops below index
    // bytes directly.
    in.need(pixels_at, stride * std::uint64_t(height));

    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up picture of height 3, y = 0 reads stored row 2.
        std::uint64_t row = pixels_at + stride * std::uint64_t(top_down ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            Rgb c;
            if (bits == 8) {
                // The palette may hold fewer than 256 colours, so each index is checked before
                // use.
                std::uint8_t index = bytes[row + x];
                if (index >= palette.size()) in.fail("a pixel names palette colour " + std::to_string(index) + " of " +
                                                     std::to_string(palette.size()));
                c = palette[index];
            } else {
                // At 32 bits the step is 4 and the fourth byte is ignored.
                std::uint64_t at = row + std::uint64_t(x) * (bits / 8);
                c = {bytes[at + 2], bytes[at + 1], bytes[at]};
            }
            canvas.plot(x, y, c);
        }
    }
    return canvas;
}

Bytes read_wave_file(const std::string& path) {
    Bytes bytes = read_all(path);
    Reader in{bytes, path};
    auto tag = [&](std::uint64_t at, const char* expected) {
        in.need(at, 4);
        return std::equal(expected, expected + 4, bytes.begin() + std::ptrdiff_t(at));
    };
    if (!tag(0, "RIFF") || !tag(8, "WAVE")) in.fail("not a RIFF/WAVE file");
    // The RIFF length leaves out the first 8 bytes, so a 44-byte file says 36. Bytes beyond that
    // length are allowed, and are returned with the rest.
    if (std::uint64_t(in.u32(4)) + 8 > bytes.size()) in.fail("its RIFF length runs past the end of the file");
    bool format_seen = false, data_seen = false;
    std::uint64_t end = std::uint64_t(in.u32(4)) + 8;
    // The first chunk starts at 12, behind "RIFF", the length and "WAVE". Each pass moves on by at
    // least 8 bytes, so the loop ends even with empty chunks.
    for (std::uint64_t at = 12; at + 8 <= end;) {
        std::uint64_t length = in.u32(at + 4);
        in.need(at + 8, length);
        if (tag(at, "fmt ")) {
            // The last field read below ends 16 bytes into the chunk's body.
            if (length < 16) in.fail("its fmt chunk is too short");
            std::uint32_t format = in.u16(at + 8), channels = in.u16(at + 10), rate = in.u32(at + 12),
                          sample_bits = in.u16(at + 22);
            if (format != 1) in.fail("not PCM (format " + std::to_string(format) + ")");
            if (channels < 1 || channels > 2 || (sample_bits != 8 && sample_bits != 16) || rate < 8000 || rate > 48000)
                in.fail(std::to_string(channels) + " channels of " + std::to_string(sample_bits) + " bits at " +
                        std::to_string(rate) + " per second (1 or 2 channels, 8 or 16 bits, 8000 to 48000 are played)");
            format_seen = true;
        } else if (tag(at, "data")) {
            if (!format_seen) in.fail("its data chunk comes before the fmt chunk");
            data_seen = true;
        }
        // Chunks start at even offsets, so a length of 5 moves on by 8 + 5 + 1 = 14. Chunks of
        // other kinds, such as fact, are passed over the same way.
        at += 8 + length + (length & 1);
    }
    if (!format_seen || !data_seen) in.fail("no fmt and data chunks");
    return bytes;
}
