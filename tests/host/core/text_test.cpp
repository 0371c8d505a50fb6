// The text helpers: numbers as files and options write them (panel.cfg's
// decimals against correct rounding), hex, the quoting of outside text in
// messages, and the Windows command line the children are started with.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/core/child_process.h"
#include "host/core/text.h"

namespace {

std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What parse_decimal gives, as bits (so that -0 and 0 differ); a message
// when it refuses.
::testing::AssertionResult reads_as(const std::string& text, double expected) {
    double value = 12345.0;
    if (!parse_decimal(text, value)) return ::testing::AssertionFailure() << "refused " << text.substr(0, 80);
    if (bits_of(value) != bits_of(expected))
        return ::testing::AssertionFailure() << text.substr(0, 80) << " read as " << shortest(value) << ", not " << shortest(expected);
    return ::testing::AssertionSuccess();
}

TEST(Decimal, PanelFileValues) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0", 0.0}, {"-0", -0.0}, {"0.5", 0.5}, {"1.000", 1.0}, {"-0.25", -0.25}, {"+0.75", 0.75}, {".5", 0.5}, {"5.", 5.0},
        {"1e-3", 1e-3}, {"2E+1", 20.0}, {"0.1", 0.1}, {"0.2", 0.2}, {"0.3", 0.3}, {"16", 16.0}, {"0.333", 0.333},
        {"0.0625", 0.0625}, {"007.50", 7.5}, {"1234567.890123", 1234567.890123}, {"0.000001", 1e-6},
        // Many digits: more than a double holds, and the nearest still found.
        {"0.333333333333333333333333333333", 0.333333333333333333333333333333},
        {"3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798214808651",
         3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798214808651},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},   // 0.1's double, exactly
        {"0.30000000000000004", 0.30000000000000004},
        // Halfway between two doubles: to the even one; above halfway: up.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.00000000000000000000000000001", 9007199254740994.0},
        {"9007199254740992.99999999999999999999999999999", 9007199254740992.0},
        // The ends of the range: the largest double, and past its halfway
        // point to 2^1024 infinity; the subnormals and below half the least, 0.
        {"1.7976931348623157e308", DBL_MAX},
        {"1.7976931348623158e308", DBL_MAX},
        {"1.7976931348623159e308", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2.2250738585072014e-308", DBL_MIN},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},
        {"2.4703282292062327e-324", 0.0},
        {"-1e-400", -0.0},
        {"1e22", 1e22}, {"1e23", 1e23}, {"123456789e5", 123456789e5}, {"8.98846567431158e307", 8.98846567431158e307},
    };
    for (const Case& c : cases) EXPECT_TRUE(reads_as(c.text, c.value));
}

// Leading zeros are no digits of the value; digits past the 800 kept still
// decide a tie.
TEST(Decimal, DigitsBeyondWhatIsKept) {
    EXPECT_TRUE(reads_as("0." + std::string(799, '0') + "1e800", 1.0));
    EXPECT_TRUE(reads_as("1" + std::string(900, '0') + "e-900", 1.0));
    std::string tie = "9007199254740993" + std::string(900, '0');
    EXPECT_TRUE(reads_as(tie + "e-900", 9007199254740992.0));
    EXPECT_TRUE(reads_as(tie + "1e-901", 9007199254740994.0));
    EXPECT_TRUE(reads_as("9007199254740992" + std::string(900, '9') + "e-900", 9007199254740992.0));
    EXPECT_TRUE(reads_as("1e99999999999999999999", HUGE_VAL));
    EXPECT_TRUE(reads_as("1e-99999999999999999999", 0.0));
}

TEST(Decimal, OnlyDigitsPointAndExponent) {
    for (const char* text : {"", "+", "-", ".", "e5", ".e5", "1e", "1e+", "1.5.2", " 1", "1 ", "0x10", "0x1p3", "1,5", "inf",
                             "nan", "1e5x", "--1", "+-1", "1_000", "１"}) {
        double value;
        EXPECT_FALSE(parse_decimal(text, value)) << text;
    }
}

// Against the C library's conversion, which rounds correctly on this
// build: random digits at every scale, and every halfway point of random
// neighbouring doubles written out exactly (to the even one), and just
// above it.
TEST(Decimal, AsTheCLibraryRoundsThem) {
    std::mt19937_64 random(40);
    char text[1200];
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        int count = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        size_t point = random() % (digits.size() + 1);
        std::string number = digits.substr(0, point) + "." + digits.substr(point) + "e" +
                             std::to_string(static_cast<int>(random() % 700) - 350);
        EXPECT_TRUE(reads_as(number, std::strtod(number.c_str(), nullptr)));
    }
    for (int i = 0; i < 3000; ++i) {
        double low;
        std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        std::memcpy(&low, &bits, sizeof low);
        long double halfway = (static_cast<long double>(low) + std::nextafter(low, HUGE_VAL)) / 2;
        std::snprintf(text, sizeof text, "%.1100Le", halfway);
        std::string exact = text;
        double even = (bits & 1) == 0 ? low : std::nextafter(low, HUGE_VAL);
        EXPECT_TRUE(reads_as(exact, even));
        size_t e = exact.find('e');
        EXPECT_TRUE(reads_as(exact.substr(0, e) + "1" + exact.substr(e), std::nextafter(low, HUGE_VAL)));
    }
}

TEST(Numbers, WholeAndScript) {
    struct Case {
        const char* text;
        bool whole, as_int;
        long long value;
    } cases[] = {
        {"0", true, true, 0}, {"-17", true, true, -17}, {"+5", true, true, 5}, {"0x1234", false, true, 0x1234},
        {"-0X1f", false, true, -0x1f}, {"9223372036854775807", true, true, 9223372036854775807ll},
        {"9223372036854775808", false, false, 0}, {"0x8000000000000000", false, false, 0},
        {"", false, false, 0}, {"-", false, false, 0}, {"0x", false, false, 0}, {"12abc", false, false, 0},
        {"0x0x5", false, false, 0}, {"0x-5", false, false, 0}, {" 5", false, false, 0}, {"5 ", false, false, 0},
        {"+-5", false, false, 0}, {"1.0", false, false, 0},
    };
    for (const Case& c : cases) {
        long long value = 42;
        EXPECT_EQ(parse_whole(c.text, value), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(parse_int(c.text, value), c.as_int) << c.text;
        if (c.as_int) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    double number;
    EXPECT_TRUE(parse_number("0x7777", number) && number == 0x7777);
    EXPECT_TRUE(parse_number("+0.1", number) && number == 0.1);
    for (const char* text : {"inf", "INF", "+Infinity", "-inf"})
        EXPECT_TRUE(parse_number(text, number) && std::isinf(number) && (number < 0) == (text[0] == '-')) << text;
    for (const char* text : {"nan", "NaN", "-nan", "nan(1a_b)"})
        EXPECT_TRUE(parse_number(text, number) && std::isnan(number) && std::signbit(number) == (text[0] == '-')) << text;
    for (const char* text : {"1.0x", "", "infinit", "nan(", "nan(a-b)", "--inf", "0x1.8"})
        EXPECT_FALSE(parse_number(text, number)) << text;
    long long width, height;
    EXPECT_TRUE(parse_dimensions("1024x768", width, height) && width == 1024 && height == 768);
    EXPECT_FALSE(parse_dimensions("1024", width, height));
    EXPECT_FALSE(parse_dimensions("1024x", width, height));
    EXPECT_FALSE(parse_dimensions("1024 x 768", width, height));
}

TEST(Text, TrimCaseAndHex) {
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim(" \t\r\n"), "");
    EXPECT_EQ(lower_case("Window00 \xC3\x89Z"), "window00 \xC3\x89z");
    EXPECT_EQ(hex(0), "0x0");
    EXPECT_EQ(hex(0x13), "0x13");
    EXPECT_EQ(hex(0xFFFFFFFFu), "0xFFFFFFFF");
    EXPECT_EQ(hex(0x123456789ABCDEFull), "0x123456789ABCDEF");
}

TEST(Text, AMessageQuotesAtMostAPieceOfALine) {
    const std::string most(QUOTED_TEXT_MAX_BYTES, 'x');
    struct Case {
        std::string line, quoted;
    } cases[] = {
        {"", ""},
        {most, most},
        {most + "y", most + "..."},
        {std::string(15u << 20, 'z'), std::string(QUOTED_TEXT_MAX_BYTES, 'z') + "..."},
        // A character of two bytes across the cut is left out whole.
        {most.substr(1) + "\xC3\xA9" + "tail", most.substr(1) + "..."},
        // Control bytes, which would retitle the terminal or clear it, as \xNN; UTF-8 as it is.
        {"\x1b]0;pwned\x07 \x1b[2J\r\t\x7f\xC3\xA9", "\\x1b]0;pwned\\x07 \\x1b[2J\\x0d\\x09\\x7f\xC3\xA9"},
        {most + "\x1b", most + "..."},
        {std::string(1, '\0'), "\\x00"},
    };
    for (const Case& c : cases) EXPECT_EQ(excerpt(c.line), c.quoted) << c.line.substr(0, 200);
}

// In quotes the same rule, and a quote or backslash in the text escaped,
// so that the quote's end is where it shows.
TEST(Text, QuotedTextEndsWhereItShows) {
    EXPECT_EQ(quoted(""), "\"\"");
    EXPECT_EQ(quoted("12:30"), "\"12:30\"");
    EXPECT_EQ(quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quoted("\x1b[2J\n\x7f\xC3\xA9"), "\"\\x1b[2J\\x0a\\x7f\xC3\xA9\"");
    EXPECT_EQ(printable("a\"b\\c"), "a\"b\\c");
}

// The C runtime's rule: 2N backslashes before a quote are N and the quote
// ends or starts quoting; 2N+1 are N and a quote in the argument;
// backslashes elsewhere are themselves.
TEST(ChildCommandLine, EachArgumentComesBackWhole) {
    struct Case {
        std::vector<std::string> argv;
        const char* line;
    } cases[] = {
        {{"panel-host.exe", "check", "--child"}, "panel-host.exe check --child"},
        {{"C:\\Program Files\\host.exe", "gauges\\a b.gau"}, "\"C:\\Program Files\\host.exe\" \"gauges\\a b.gau\""},
        {{"x", ""}, "x \"\""},
        {{"x", "a\"b"}, "x \"a\\\"b\""},
        {{"x", "a\\\"b"}, "x \"a\\\\\\\"b\""},
        {{"x", "dir\\ with\\"}, "x \"dir\\ with\\\\\""},
        {{"x", "tail\\\\"}, "x tail\\\\"},
        {{"x", "a\tb"}, "x \"a\tb\""},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_command_line(c.argv), c.line) << c.line;
}

}  // namespace
