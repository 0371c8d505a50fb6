/*
 * Writes an integer and a double as one line of text, using integer arithmetic alone for the
 * double. format_trace_line puts down the offset and the arrow and hands the value to
 * format_fixed6, which scales it by 10^6 in a Big, rounds once and places the decimal point among
 * the digits. The Big helpers work in place and rely on the count of used limbs being right, so
 * each one that can leave a zero on top trims it.
 */
#include "trace_line.h"

#include <cstdint>
#include <cstring>

namespace {

using u64 = std::uint64_t;

// An unsigned integer of up to LIMBS x 32 bits, least significant first:
// enough for a double's mantissa times 10^6, shifted to any exponent.
constexpr int LIMBS = 40;
// Zero is held as no used limbs at all. The largest double needs about 1044 bits after scaling,
// which is 33 limbs, so 40 leave room for the extra limb a shift touches.
struct Big {
    u32 limb[LIMBS] = {};
    int used = 0;  // limbs in use; the top one is not 0
};

void trim(Big& n) {
    while (n.used > 0 && n.limb[n.used - 1] == 0) --n.used;
}

void multiply_small(Big& n, u32 factor) {
    u64 carry = 0;
    for (int i = 0; i < n.used; ++i) {
        // The sum can't overflow: (2^32 - 1)^2 plus a carry below 2^32 still fits in 64 bits.
        u64 product = static_cast<u64>(n.limb[i]) * factor + carry;
        n.limb[i] = static_cast<u32>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.limb[n.used++] = static_cast<u32>(carry);
}

void shift_left(Big& n, int bits) {
    int whole = bits / 32, part = bits % 32;
    // Runs from the top down because each limb is built from lower ones, which must not be
    // overwritten yet. One limb more than the whole shift takes the bits pushed out of the old
    // top.
    for (int i = n.used - 1 + whole + 1; i >= 0; --i) {
        int from = i - whole;
        u32 high = from >= 0 && from < n.used ? n.limb[from] : 0;
        u32 low = from - 1 >= 0 && from - 1 < n.used ? n.limb[from - 1] : 0;
        // A whole-limb shift is a case of its own, since shifting a 32-bit value by 32 is
        // undefined in C++.
        n.limb[i] = part == 0 ? high : (high << part) | (low >> (32 - part));
    }
    n.used = n.used + whole + 1;
    trim(n);
}

bool bit(const Big& n, int index) {
    return index >= 0 && index / 32 < n.used && ((n.limb[index / 32] >> (index % 32)) & 1u) != 0;
}

bool any_bit_below(const Big& n, int index) {
    for (int i = 0; i < n.used && i * 32 < index; ++i) {
        u32 mask = index - i * 32 >= 32 ? 0xFFFFFFFFu : (1u << (index - i * 32)) - 1u;
        if ((n.limb[i] & mask) != 0) return true;
    }
    return false;
}

void shift_right(Big& n, int bits) {
    int whole = bits / 32, part = bits % 32;
    // Runs upwards, the reverse of the left shift, because each limb is built from higher ones.
    for (int i = 0; i < n.used; ++i) {
        int from = i + whole;
        u32 low = from < n.used ? n.limb[from] : 0;
        u32 high = from + 1 < n.used ? n.limb[from + 1] : 0;
        n.limb[i] = part == 0 ? low : (low >> part) | (high << (32 - part));
    }
    trim(n);
}

void add_one(Big& n) {
    for (int i = 0; i < LIMBS; ++i) {
        if (i == n.used) {
            n.limb[n.used++] = 1;
            return;
        }
        // A limb that wraps to 0 passes the carry on; past the top, a new limb of 1 is added,
        // which also turns zero into one.
        if (++n.limb[i] != 0) return;
    }
}

// Divides by 10^9 and returns the remainder.
u32 divide_billion(Big& n) {
    u64 rest = 0;
    for (int i = n.used - 1; i >= 0; --i) {
        // The remainder stays below 10^9, so it fits above the next limb and the quotient fits in
        // 32 bits.
        u64 part = (rest << 32) | n.limb[i];
        n.limb[i] = static_cast<u32>(part / 1000000000u);
        rest = part % 1000000000u;
    }
    trim(n);
    return static_cast<u32>(rest);
}

// Decimal digits of n, most significant first; returns how many.
int decimal_digits(Big n, char* out) {
    char reversed[LIMBS * 10];
    int count = 0;
    do {
        u32 chunk = divide_billion(n);
        // Lower chunks give all nine digits, inner zeros included, while the last one stops at its
        // leading digit. 1000000005 gives chunk 5 as 000000005, then chunk 1. Zero still gives one
        // digit.
        for (int k = 0; k < 9 && (chunk != 0 || n.used != 0 || k == 0); ++k) {
            reversed[count++] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    } while (n.used != 0);
    for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    return count;
}

size_t copy(char* out, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(out, text, length + 1);
    return length;
}

}  // namespace

size_t format_fixed6(char* out, f64 value) {
    u64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    u64 fraction = bits & ((u64{1} << 52) - 1);
    if (biased == 0x7FF) {
        if (fraction != 0) return copy(out, negative ? "-nan" : "nan");
        return copy(out, negative ? "-inf" : "inf");
    }
    // value = mantissa x 2^exponent, so value x 10^6 = mantissa x 5^6 x 2^(exponent + 6).
    u64 mantissa = biased == 0 ? fraction : fraction | (u64{1} << 52);
    // 1075 is the bias 1023 plus 52 fraction bits. Subnormals use the exponent of biased 1 and
    // have no hidden bit. For 1.0 the mantissa is 2^52 and the exponent -52.
    int exponent = (biased == 0 ? 1 : biased) - 1075;
    Big n;
    n.limb[0] = static_cast<u32>(mantissa);
    n.limb[1] = static_cast<u32>(mantissa >> 32);
    n.used = 2;
    trim(n);
    multiply_small(n, 15625);
    int shift = exponent + 6;
    if (shift >= 0) {
        shift_left(n, shift);
    } else {
        // Round half to even on the bits shifted out.
        bool half = bit(n, -shift - 1);
        // Both tests must come before the shift, which discards the bits they look at.
        bool below = any_bit_below(n, -shift - 1);
        shift_right(n, -shift);
        // 0.0078125 scales to 7812.5, a tie on an even number, and prints 0.007812; 0.0234375
        // scales to 23437.5 and goes up to 0.023438.
        if (half && (below || bit(n, 0))) add_one(n);
    }
    // The digits of value x 10^6, at least seven: the point goes before the last six.
    char digits[LIMBS * 10 + 8];
    int count = decimal_digits(n, digits + 7);
    int start = 7;
    // Seven bytes were kept free in front for these zeros: 7812 becomes 0007812, which gives one
    // digit before the point.
    while (count < 7) {
        digits[--start] = '0';
        ++count;
    }
    size_t length = 0;
    // The sign comes from the sign bit, so negative zero prints as -0.000000.
    if (negative) out[length++] = '-';
    std::memcpy(out + length, digits + start, count - 6);
    length += count - 6;
    out[length++] = '.';
    std::memcpy(out + length, digits + start + count - 6, 6);
    length += 6;
    out[length] = '\0';
    return length;
}

size_t format_trace_line(char* out, int offset, f64 value) {
    size_t length = 0;
    // Negating as unsigned also gives the right magnitude for the lowest int, which has no
    // positive counterpart.
    u32 magnitude = offset < 0 ? 0u - static_cast<u32>(offset) : static_cast<u32>(offset);
    if (offset < 0) out[length++] = '-';
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) out[length++] = reversed[--count];
    // Each part overwrites the NUL left by the one before. An offset of -12 and a value of 0.5
    // give "-12 => 0.500000" and a newline, length 16.
    length += copy(out + length, " => ");
    length += format_fixed6(out + length, value);
    out[length++] = '\n';
    out[length] = '\0';
    return length;
}
