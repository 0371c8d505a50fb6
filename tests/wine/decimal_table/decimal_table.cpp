// decimal_table write FILE | decimal_table read FILE [24|53|64]
//
// The host's decimal conversion (parse_decimal) at every x87 precision:
// "write" (native) puts the cases in FILE, one a line: random digits at
// every scale, the exact halfway point of random neighbouring doubles and
// a hair above it, and panel.cfg's own forms. "read" prints each case's
// double as 16 hex digits of its bits; natively it also holds each to the
// C library's strtod (correctly rounding there) and exits 1 on the first
// that differs. Under Wine, with the precision control set first, its
// output must equal the native one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "host/core/text.h"

namespace {

int write_cases(const char* path) {
    std::ofstream out(path, std::ios::binary);
    for (const char* text : {"0.6836", "-.25", "5.", "1e-2", "0.1000000000000000055511151231257827021181583404541015625",
                             "1.7976931348623158e308", "2.4703282292062328e-324", "2.2250738585072011e-308", "123456789e5"})
        out << text << '\n';
    std::mt19937_64 random(40);
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        int count = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        size_t point = random() % (digits.size() + 1);
        out << digits.substr(0, point) << '.' << digits.substr(point) << 'e' << static_cast<int>(random() % 700) - 350 << '\n';
    }
    char text[1200];
    for (int i = 0; i < 3000; ++i) {
        std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        double low;
        std::memcpy(&low, &bits, sizeof low);
        long double halfway = (static_cast<long double>(low) + std::nextafter(low, HUGE_VAL)) / 2;
        std::snprintf(text, sizeof text, "%.1100Le", halfway);
        std::string exact = text;
        size_t e = exact.find('e');
        out << exact << '\n' << exact.substr(0, e) << '1' << exact.substr(e) << '\n';
    }
    return out ? 0 : 2;
}

#if defined(_WIN32)
bool set_precision(const char* bits) {
    unsigned short field = std::strcmp(bits, "24") == 0 ? 0x000 : std::strcmp(bits, "53") == 0 ? 0x200 : 0x300;
    if (std::strcmp(bits, "24") != 0 && std::strcmp(bits, "53") != 0 && std::strcmp(bits, "64") != 0) return false;
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~0x300) | field);
    __asm__ volatile("fldcw %0" : : "m"(control));
    return true;
}
#endif

int read_cases(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int status = in ? 0 : 2;
    while (std::getline(in, line)) {
        double value;
        if (!parse_decimal(line, value)) {
            std::fprintf(stderr, "refused: %s\n", line.c_str());
            return 1;
        }
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::printf("%016llx\n", static_cast<unsigned long long>(bits));
#if !defined(_WIN32)
        double expected = std::strtod(line.c_str(), nullptr);
        if (std::memcmp(&expected, &value, sizeof value) != 0) {
            std::fprintf(stderr, "not as strtod: %s\n", line.c_str());
            return 1;
        }
#endif
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_cases(argv[2]);
#if defined(_WIN32)
    if (argc == 4 && std::strcmp(argv[1], "read") == 0 && !set_precision(argv[3])) return 2;
#endif
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "read") == 0) return read_cases(argv[2]);
    std::fprintf(stderr, "usage: decimal_table write FILE | decimal_table read FILE [24|53|64]\n");
    return 2;
}
