/*
 * Reads numbers out of text, writes them back, and makes strings fit to show in a message. The
 * parsers must use up the whole text: a stray space or trailing character makes them return false.
 * Integers go through one checked loop; a decimal is first gathered as significant digits and a
 * power of ten, then turned into the nearest double by exact division of big integers, so neither
 * the locale nor intermediate rounding affects it. No state is kept between calls.
 */
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

// Text of nothing but blanks gives an empty string. Past that test a non-blank character exists,
// so the search from the end needs no check of its own.
std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Changes A to Z alone, whatever the locale; the bytes of multi-byte characters pass unaltered.
std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace {

// The 99 for a character that is no digit is above either base, so the last test turns it into -1
// just as it does 'a' in base 10.
int digit_value(char c, int base) {
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    return value < base ? value : -1;
}

// Takes an optional sign, then an optional 0x where allowed, then at least one digit. value is
// written only on success.
bool parse_integer(const std::string& text, bool hex_allowed, long long& value) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    unsigned base = 10;
    if (hex_allowed && text.size() - at > 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == text.size()) return false;
    const unsigned long long most = 0x7FFFFFFFFFFFFFFFull;
    unsigned long long magnitude = 0;
    for (; at < text.size(); ++at) {
        int digit = digit_value(text[at], static_cast<int>(base));
        // Tested before multiplying, so magnitude never passes 9223372036854775807. With
        // 922337203685477580 gathered, a 7 still fits, since (most - 7) / 10 is that same number;
        // an 8 gives one less and is refused. The bound is the same for negative numbers, so the
        // negation below cannot overflow.
        if (digit < 0 || magnitude > (most - static_cast<unsigned>(digit)) / base) return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// A natural number in 32-bit limbs, the least significant first, never
// with a zero limb on top: all the exact conversion needs.
class Natural {
public:
    explicit Natural(std::uint32_t value) {
        if (value != 0) limbs_.push_back(value);
    }

    bool zero() const { return limbs_.empty(); }

    int bits() const {
        if (limbs_.empty()) return 0;
        int top = 0;
        for (std::uint32_t limb = limbs_.back(); limb != 0; limb >>= 1) ++top;
        return static_cast<int>(32 * (limbs_.size() - 1)) + top;
    }

    // The carry always fits: the largest limb times the largest factor plus a 32-bit carry stays
    // below 2^64. On zero, which has no limbs, the loop does nothing and the addend becomes the
    // first limb; that is how a number is built up digit by digit from nothing.
    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            std::uint64_t product = std::uint64_t(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiply_by_power_of_ten(long long exponent) {
        // 10^9 is the largest power of ten that fits a limb, so each pass over the limbs does the
        // most it can. An exponent of 20 takes two such passes and then one by 100.
        for (; exponent >= 9; exponent -= 9) multiply_add(1000000000u, 0);
        static const std::uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (exponent > 0) multiply_add(small[exponent], 0);
    }

    void shift_left(int count) {
        if (limbs_.empty() || count == 0) return;
        limbs_.insert(limbs_.begin(), static_cast<size_t>(count / 32), 0u);
        int bits = count % 32;
        // Must return here: with bits at 0 the loop would shift a 32-bit limb by 32, which is
        // undefined.
        if (bits == 0) return;
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            std::uint32_t next = limb >> (32 - bits);
            limb = limb << bits | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }

    void shift_right_one() {
        for (size_t i = 0; i < limbs_.size(); ++i)
            limbs_[i] = limbs_[i] >> 1 | (i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0u);
        trim_top();
    }

    // -1, 0, 1 as this is below, equal to, above other.
    int compare(const Natural& other) const {
        // More limbs means a larger number only because no top limb is ever zero; the steps that
        // can shrink a number therefore end with trim_top.
        if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
        for (size_t i = limbs_.size(); i-- > 0;)
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        return 0;
    }

    // other is at most this.
    void subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t(limbs_[i]) - (i < other.limbs_.size() ? other.limbs_[i] : 0u) - borrow;
            borrow = difference < 0 ? 1 : 0;
            // A negative difference has 2^32 added back, which the next limb repays through
            // borrow.
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim_top();
    }

private:
    void trim_top() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

double from_bits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr std::uint64_t SIGN_BIT = 1ull << 63;
constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000ull;

// The double nearest digits * 10^exponent (digits: significant decimal
// digits, the first not 0), as its bits without the sign.
std::uint64_t nearest_double(const std::string& digits, long long exponent) {
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    long long magnitude = exponent + static_cast<long long>(digits.size());
    // The value is at least 10^310 here, above the largest double (about 1.8 * 10^308). Both early
    // returns also keep the big numbers from growing with an extreme exponent.
    if (magnitude > 310) return INFINITY_BITS;
    if (magnitude < -324) return 0;   // below half the least subnormal
    Natural numerator(0), denominator(1);
    for (char c : digits) numerator.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
    if (exponent > 0) numerator.multiply_by_power_of_ten(exponent);
    if (exponent < 0) denominator.multiply_by_power_of_ten(-exponent);
    // value = numerator / denominator * 2^binary; scaled so the quotient
    // has 54 bits (the double's 53 and one to round by), or fewer where
    // the value is subnormal.
    int shift = 53 - (numerator.bits() - denominator.bits());
    if (shift > 0) numerator.shift_left(shift);
    if (shift < 0) denominator.shift_left(-shift);
    int binary = -shift;
    Natural top = denominator;
    top.shift_left(53);
    // Bit lengths settle the quotient only to within a factor of two. One more doubling where it
    // is below 2^53 puts it in [2^53, 2^54).
    if (numerator.compare(top) < 0) {
        numerator.shift_left(1);
        --binary;
    }
    // A subnormal has a fixed lowest bit, 2^-1074. Holding binary at -1075 leaves the quotient one
    // bit below that to round by, and growing the denominator instead gives it fewer bits.
    if (binary < -1075) {
        denominator.shift_left(-1075 - binary);
        binary = -1075;
    }
    top = denominator;
    top.shift_left(53);
    std::uint64_t quotient = 0;
    // Long division in binary: top is the denominator times 2^bit, and the numerator is always
    // below twice top, so each step subtracts at most once. What remains at the end is the part
    // beyond the quotient's last bit.
    for (int bit = 53; bit >= 0; --bit) {
        if (numerator.compare(top) >= 0) {
            numerator.subtract(top);
            quotient |= 1ull << bit;
        }
        top.shift_right_one();
    }
    std::uint64_t mantissa = quotient >> 1;
    bool half = (quotient & 1) != 0, beyond_half = !numerator.zero();
    // Rounds to nearest, ties to even. 9007199254740993 is 2^53 + 1, an exact tie with an even
    // mantissa, and becomes 9007199254740992; 9007199254740995 ties with an odd one and goes up to
    // 9007199254740996.
    if (half && (beyond_half || (mantissa & 1) != 0)) ++mantissa;
    // A carry out of the mantissa moves into the exponent, as it should;
    // a subnormal one has exponent field 0.
    std::uint64_t bits = (static_cast<std::uint64_t>(binary + 1075) << 52) + mantissa;
    return bits >= INFINITY_BITS ? INFINITY_BITS : bits;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A double's halfway points have at most 767 significant digits: digits
// beyond these many can only say whether the value lies above the cut.
constexpr size_t KEPT_DIGITS = 800;

}  // namespace

bool parse_whole(const std::string& text, long long& value) { return parse_integer(text, false, value); }

bool parse_int(const std::string& text, long long& value) { return parse_integer(text, true, value); }

bool parse_decimal(const std::string& text, double& value) {
    size_t at = 0, end = text.size();
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::string digits;   // significant: without leading zeros
    long long exponent = 0;
    bool dropped_nonzero = false, any_digit = false;
    // Keeps the value equal to digits * 10^exponent, apart from dropped digits. "0.05" leaves "5"
    // and -2: the zero after the point is not stored but still lowers the exponent.
    auto take = [&](char c, bool fraction) {
        any_digit = true;
        if (fraction) --exponent;
        if (digits.empty() && c == '0') return;
        if (digits.size() < KEPT_DIGITS) {
            digits += c;
        } else {
            ++exponent;
            dropped_nonzero = dropped_nonzero || c != '0';
        }
    };
    for (; at < end && is_digit(text[at]); ++at) take(text[at], false);
    if (at < end && text[at] == '.')
        for (++at; at < end && is_digit(text[at]); ++at) take(text[at], true);
    if (!any_digit) return false;
    if (at < end && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool below = false;
        if (at < end && (text[at] == '+' || text[at] == '-')) below = text[at++] == '-';
        if (at == end || !is_digit(text[at])) return false;
        long long written = 0;
        // The cap keeps a long written exponent from overflowing while its remaining digits are
        // still consumed.
        for (; at < end && is_digit(text[at]); ++at) written = std::min(written * 10 + (text[at] - '0'), 100000000ll);
        exponent += below ? -written : written;
    }
    if (at != end) return false;
    if (dropped_nonzero) {
        // One more digit, above every cut a halfway point could need.
        digits += '1';
        --exponent;
    }
    // Trailing zeros move into the exponent to keep the big numbers small: "12.50" goes from 1250
    // and -2 to 125 and -1.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Zero has no significant digits and must not reach nearest_double. The sign is set on the
    // bits, so "-0" gives negative zero.
    std::uint64_t bits = digits.empty() ? 0 : nearest_double(digits, exponent);
    value = from_bits(negative ? bits | SIGN_BIT : bits);
    return true;
}

bool parse_number(const std::string& text, double& value) {
    if (text.find("0x") != std::string::npos || text.find("0X") != std::string::npos) {
        long long integer;
        if (!parse_int(text, integer)) return false;
        value = static_cast<double>(integer);
        return true;
    }
    bool negative = !text.empty() && text[0] == '-';
    std::string word = lower_case(text.substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0));
    // The first character outside the allowed set must be the closing parenthesis at the very end;
    // "nan()" passes as well. The code between the parentheses is not kept.
    bool nan_with_code = word.size() >= 5 && word.compare(0, 4, "nan(") == 0 && word.back() == ')' &&
                         word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", 4) == word.size() - 1;
    if (word == "inf" || word == "infinity") {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else if (word == "nan" || nan_with_code) {
        value = from_bits((negative ? SIGN_BIT : 0) | 0x7FF8000000000000ull);
    } else {
        return parse_decimal(text, value);
    }
    return true;
}

// Splits at the first small x, as in "640x480". width is stored before the height is looked at, so
// it may have changed even when the result is false.
bool parse_dimensions(const std::string& text, long long& width, long long& height) {
    size_t x = text.find('x');
    return x != std::string::npos && parse_int(text.substr(0, x), width) && parse_int(text.substr(x + 1), height);
}

std::string shortest(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end has to come from result.ptr.
    return std::string(text, result.ptr);
}

std::string hex(std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Runs at least once, so that 0 gives "0x0".
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out.insert(0, "0x");
}

namespace {

std::string escaped(const std::string& text, bool in_quotes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative numbers and escaped;
        // UTF-8 text goes through as it is. A newline becomes \x0a.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            if (in_quotes && (c == '"' || c == '\\')) out += '\\';
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string printable(const std::string& text) { return escaped(text, false); }

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    out += escaped(text, true);
    out += '"';
    return out;
}

std::string excerpt(const std::string& text) {
    if (text.size() <= QUOTED_TEXT_MAX_BYTES) return printable(text);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) until the cut is at the start of a
    // character, so none is split. The limit counts bytes before escaping; the result can be
    // longer.
    size_t cut = QUOTED_TEXT_MAX_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return printable(text.substr(0, cut)) + "...";
}
