// The host's text helpers, one of each for every room: blanks trimmed,
// ASCII case, the numbers the script language, the options and panel.cfg
// write, hex for messages, and the one rule by which a message quotes
// text from outside (a file, a module, a command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Without the blanks (space, tab, CR, LF) at either end.
std::string trim(const std::string& text);

// ASCII letters in lower case, all else as it is (as file names, keys and
// section names are compared).
std::string lower_case(std::string text);

// A whole number: an optional sign, then decimal digits, or 0x and hex
// digits; nothing else, no blanks. At most 2^63 - 1 either way.
bool parse_int(const std::string& text, long long& value);

// parse_int without the hex: panel.cfg's whole numbers.
bool parse_whole(const std::string& text, long long& value);

// A decimal number: an optional sign, digits with an optional point
// ("5", "0.25", ".5", "5."), an optional exponent ("1e-3", "2E+1"); no
// blanks. The double nearest to it (ties to even), exactly as a correctly
// rounding conversion gives it, worked in integers alone: the 32-bit C
// library's strtod computes on the x87, whose precision control a test
// (or a 3D driver) may have lowered. Beyond a double's range: infinity or
// zero, with its sign.
bool parse_decimal(const std::string& text, double& value);

// The script language's and the options' numbers: parse_int's forms (the
// hex as a whole number), parse_decimal's, and inf, infinity and nan in
// any case, with a sign.
bool parse_number(const std::string& text, double& value);

// WIDTHxHEIGHT, each a parse_int; the caller bounds them.
bool parse_dimensions(const std::string& text, long long& width, long long& height);

// The shortest decimal that reads back as value ("0.1", "1e+30", "inf").
std::string shortest(double value);

// "0x1F": upper-case hex digits, no leading zeros.
std::string hex(std::uint64_t value);

// The most of an input line a message quotes.
constexpr std::size_t QUOTED_TEXT_MAX_BYTES = 120;

// Text from outside as a message shows it: every control byte (and DEL)
// as \xNN, in lower-case hex, so that no quote moves the terminal's
// cursor, retitles its window or splits the message into lines; all else,
// UTF-8 too, as it is.
std::string printable(const std::string& text);

// printable's rule in double quotes, with " and \ escaped by a backslash,
// so that where the text ends is never in doubt.
std::string quoted(const std::string& text);

// A piece of an input line as a message quotes it: printable, and longer
// than QUOTED_TEXT_MAX_BYTES, cut (never inside a UTF-8 character) to end
// in "...".
std::string excerpt(const std::string& text);
