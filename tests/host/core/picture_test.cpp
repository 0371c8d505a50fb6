#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/core/picture.h"

namespace {

void put32(std::vector<unsigned char>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 3 x 2 DIB, bottom-up, 8-bit with two colours or 24-bit.
std::vector<unsigned char> dib(int bits) {
    int stride = (3 * bits / 8 + 3) & ~3;
    int palette = bits == 8 ? 2 : 0;
    std::vector<unsigned char> b(40 + palette * 4 + stride * 2, 0);
    put32(b, 0, 40);
    put32(b, 4, 3);
    put32(b, 8, 2);
    b[12] = 1;
    b[14] = static_cast<unsigned char>(bits);
    put32(b, 32, palette);
    unsigned char* rows = b.data() + 40 + palette * 4;
    if (bits == 8) {
        b[40 + 4 + 0] = 0xFF;           // colour 1: blue (B, G, R, 0)
        rows[stride + 2] = 1;           // top row, last pixel
    } else {
        rows[stride + 6 + 2] = 0xFF;    // top row, last pixel: red
    }
    return b;
}

TEST(Pictures, DecodesBottomUpDibsOfBothDepths) {
    auto eight = decode_dib(dib(8).data(), static_cast<std::uint32_t>(dib(8).size()));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->width, 3);
    EXPECT_EQ(eight->palette_size, 2);
    EXPECT_EQ(eight->at(2, 0), 0xFFFF0000u);  // blue, opaque
    EXPECT_EQ(eight->at(2, 1), 0xFF000000u);
    auto twenty_four = decode_dib(dib(24).data(), static_cast<std::uint32_t>(dib(24).size()));
    ASSERT_TRUE(twenty_four);
    EXPECT_EQ(twenty_four->at(2, 0), 0xFF0000FFu);  // red
}

TEST(Pictures, RefusesResourcesThatRunShort) {
    std::vector<unsigned char> bytes = dib(24);
    std::string error;
    EXPECT_FALSE(decode_dib(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(decode_dib(bytes.data(), 20));
}

// Heights and widths no bitmap can have, the most negative height among
// them (a top-down bitmap whose sign cannot be taken off in 32 bits).
TEST(Pictures, RefusesImpossibleDimensionsWithoutDecoding) {
    struct Case {
        const char* what;
        size_t field;
        std::uint32_t value;
    } cases[] = {
        {"height INT32_MIN", 8, 0x80000000u}, {"height -16385", 8, std::uint32_t(-16385)},
        {"height 0", 8, 0},                   {"width INT32_MIN", 4, 0x80000000u},
        {"width 16385", 4, 16385},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = dib(24);
        put32(bytes, c.field, c.value);
        std::string error;
        EXPECT_FALSE(decode_dib(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &error)) << c.what;
        EXPECT_EQ(error, "bad bitmap dimensions") << c.what;
        EXPECT_FALSE(dib_size(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) << c.what;
    }
    // Top-down (a negative height) is a bitmap like any other.
    std::vector<unsigned char> top_down = dib(24);
    put32(top_down, 8, std::uint32_t(-2));
    std::optional<DibSize> size = dib_size(top_down.data(), static_cast<std::uint32_t>(top_down.size()));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 3);
    EXPECT_EQ(size->height, 2);
    auto decoded = decode_dib(top_down.data(), static_cast<std::uint32_t>(top_down.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at(2, 1), 0xFF0000FFu);  // the last row in the bytes is now the bottom one
}

// A .bmp file of a DIB: the file header, the bits right after the palette.
std::vector<unsigned char> bmp_file(std::vector<unsigned char> dib_bytes, int palette_entries) {
    std::vector<unsigned char> file(14 + dib_bytes.size(), 0);
    std::copy(dib_bytes.begin(), dib_bytes.end(), file.begin() + 14);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(14 + dib_bytes.size()));
    put32(file, 10, static_cast<std::uint32_t>(14 + 40 + palette_entries * 4));
    return file;
}

// Background bitmap files as a careless or hostile tool writes them: each
// refused with what is wrong with it.
TEST(Pictures, RefusesBadBitmapFilesSayingWhy) {
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        const char* error;
    };
    std::vector<Case> cases;
    auto changed = [](std::vector<unsigned char> file, size_t at, std::uint32_t value) {
        put32(file, at, value);
        return file;
    };
    std::vector<unsigned char> eight = bmp_file(dib(8), 2), twenty_four = bmp_file(dib(24), 0);
    std::vector<unsigned char> core(14 + 12 + 6 * 4, 0);
    core[0] = 'B', core[1] = 'M', core[14] = 12;
    cases.push_back({"a 12-byte core header", core, "bitmaps with the 12-byte core header are not supported"});
    cases.push_back({"a palette count past the file", changed(eight, 14 + 32, 200),
                     "the bitmap's palette runs past the end of the file"});
    cases.push_back({"a palette of 300 colours", changed(eight, 14 + 32, 300), "palette larger than 256 colours"});
    cases.push_back({"bits inside the header", changed(twenty_four, 10, 20),
                     "the bitmap's bits start inside its header or palette"});
    cases.push_back({"bits past the end", changed(twenty_four, 10, 100000),
                     "the bitmap's bits start past the end of the file"});
    std::vector<unsigned char> short_rows(twenty_four.begin(), twenty_four.end() - 1);
    cases.push_back({"the last row cut short", short_rows, "the bitmap's bits run past its end"});
    cases.push_back({"a header size of 39", changed(twenty_four, 14, 39), "bad bitmap header size"});
    cases.push_back({"no BM", changed(twenty_four, 0, 0x4D42 << 8), "not a BMP file"});
    std::vector<unsigned char> header_cut(twenty_four.begin(), twenty_four.begin() + 30);
    cases.push_back({"a file shorter than its header", header_cut, "shorter than a bitmap header"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decode_bmp_file(c.file.data(), c.file.size(), &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // Bits after a gap are found where the file header says.
    std::vector<unsigned char> gap = twenty_four;
    gap.insert(gap.begin() + 14 + 40, 8, 0);
    put32(gap, 10, 14 + 40 + 8);
    auto decoded = decode_bmp_file(gap.data(), gap.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at(2, 0), 0xFF0000FFu);
}

TEST(Pictures, ScalesToAnExactSize) {
    auto picture = decode_dib(dib(24).data(), static_cast<std::uint32_t>(dib(24).size()));
    Picture big = scale_picture(*picture, 6, 4);
    EXPECT_EQ(big.at(5, 0), 0xFF0000FFu);
    EXPECT_EQ(big.at(5, 1), 0xFF0000FFu);
    EXPECT_EQ(big.at(5, 2), 0xFF000000u);
}

}  // namespace
