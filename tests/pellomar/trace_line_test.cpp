// The mixture trace's own "%d => %f" against the C library's printf, which
// converts exactly here: the cases where a conversion goes wrong (ties on
// the seventh decimal, carries through the point, subnormal and huge
// values, the specials) and many values of every magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "modules/pellomar/trace_line.h"

namespace {

std::string ours(double value) {
    char out[TRACE_LINE_CAPACITY];
    size_t length = format_fixed6(out, value);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

std::string library(double value) {
    char out[512];
    std::snprintf(out, sizeof out, "%f", value);
    return out;
}

TEST(TraceLine, EdgesOfTheConversion) {
    const double cases[] = {
        0.0, -0.0, 1.0, 14536.0, 79.0, 0.0078125 /* 7812.5e-6: a tie, to even */, 0.0234375 /* up, to even */,
        0.0000005, 0.0000015, 0.00000049999999999999999, 0.9999995, 9.9999995, 999999.9999995,
        1e-7, -1e-7 /* "-0.000000" */, 5e-324, 2.2250738585072014e-308, 0.1, 0.30000000000000004,
        4294967295.5, 9007199254740993.0, 1.8446744073709552e19, 1e22, 1e300,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        158.0 / (159 * 0.006289308176100629) * 103, 158.0 / (400 * 0.006289308176100629) * 7,
    };
    for (double value : cases) EXPECT_EQ(ours(value), library(value)) << value;
    EXPECT_EQ(ours(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(ours(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(ours(std::nan("")), "nan");
    EXPECT_EQ(ours(-std::nan("")), "-nan");
}

TEST(TraceLine, AnyFiniteValueAsTheLibraryPrintsIt) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Uniform exponents matter more than uniform bits: most lever values are small.
        double value = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                                  std::uniform_int_distribution<int>(-40, 80)(random));
        if (i % 2 != 0) {
            unsigned long long bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) continue;
        }
        ASSERT_EQ(ours(value), library(value)) << i;
    }
}

TEST(TraceLine, LineHoldsTheOffsetAndTheValue) {
    char out[TRACE_LINE_CAPACITY];
    EXPECT_EQ(format_trace_line(out, 92, 14536.0), std::strlen("92 => 14536.000000\n"));
    EXPECT_STREQ(out, "92 => 14536.000000\n");
    format_trace_line(out, -2147483647 - 1, -std::numeric_limits<double>::max());
    char expected[512];
    std::snprintf(expected, sizeof expected, "%d => %f\n", -2147483647 - 1, -std::numeric_limits<double>::max());
    EXPECT_STREQ(out, expected);
}

}  // namespace
