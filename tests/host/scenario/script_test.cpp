/*
 * Checks how the text of a scenario script becomes words and numbers. Lines go through the
 * splitter and single words through the two number parsers, straight from literals, so no panel or
 * runner is involved. The functions return whether the text was good and hand the result back
 * through an argument, which the tests look at when the call succeeds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/scenario/scenario.h"

namespace {

TEST(ScriptLines, WordsQuotesEscapesAndComments) {
    struct { const char* line; std::vector<std::string> words; } cases[] = {
        {"cycle 3", {"cycle", "3"}},
        {"  set\t14  1.0   # lights", {"set", "14", "1.0"}},
        {"place a \"M!TWO WORDS\" 1 2", {"place", "a", "M!TWO WORDS", "1", "2"}},
        {"place a M!\"TWO WORDS\"", {"place", "a", "M!TWO WORDS"}},
        {"x \"a \\\"q\\\" \\\\ # not a comment\"", {"x", "a \"q\" \\ # not a comment"}},
        {"x \"\"", {"x", ""}},
        {"# only a comment", {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(split_script_line(c.line, words, &error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptLines, BadQuotingIsAnError) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(split_script_line("x \"open", words, &error));
    EXPECT_FALSE(split_script_line("x \"\\n\"", words, &error));
}

TEST(ScriptNumbers, DecimalAndHex) {
    // Neither has a starting value, so the && below must keep them unread until the parser has
    // returned true.
    long long integer;
    double number;
    EXPECT_TRUE(parse_int("0x1234", integer) && integer == 0x1234);
    EXPECT_TRUE(parse_int("-17", integer) && integer == -17);
    EXPECT_FALSE(parse_int("12abc", integer));
    EXPECT_FALSE(parse_int("0x", integer));
    EXPECT_TRUE(parse_number("0x7777", number) && number == 0x7777);
    EXPECT_TRUE(parse_number("-0.5", number) && number == -0.5);
    EXPECT_FALSE(parse_number("1.0x", number));
    EXPECT_FALSE(parse_number("", number));
    // What strtod takes: a plus sign, the specials, beyond the range.
    EXPECT_TRUE(parse_number("+0.1", number) && number == 0.1);
    EXPECT_TRUE(parse_number("0.30000000000000004", number) && number == 0.30000000000000004);
    EXPECT_TRUE(parse_number("-inf", number) && std::isinf(number) && number < 0);
    EXPECT_TRUE(parse_number("nan", number) && std::isnan(number));
    EXPECT_TRUE(parse_number("1e400", number) && std::isinf(number));
    EXPECT_TRUE(parse_number("1e-400", number) && number == 0.0);
    EXPECT_FALSE(parse_number("+", number));
    EXPECT_FALSE(parse_number("+-1", number));
    EXPECT_FALSE(parse_number(" 1", number));
}

}  // namespace
