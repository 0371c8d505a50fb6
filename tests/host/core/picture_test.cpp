#include <gtest/gtest.h>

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

TEST(Pictures, ScalesToAnExactSize) {
    auto picture = decode_dib(dib(24).data(), static_cast<std::uint32_t>(dib(24).size()));
    Picture big = scale_picture(*picture, 6, 4);
    EXPECT_EQ(big.at(5, 0), 0xFF0000FFu);
    EXPECT_EQ(big.at(5, 1), 0xFF0000FFu);
    EXPECT_EQ(big.at(5, 2), 0xFF000000u);
}

}  // namespace
