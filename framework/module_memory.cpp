// The memory and string routines a Windows module's code (and the code the
// compiler writes for it: copies of records, cleared arrays) calls, in the
// module itself. A module then needs no C library DLL, which Windows 95
// does not carry; an archive, so each module takes only what it calls.
// Compiled so that none of these loops becomes a call to itself.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    auto* in = static_cast<const unsigned char*>(from);
    while (count-- > 0) *out++ = *in++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    auto* in = static_cast<const unsigned char*>(from);
    if (out < in) {
        while (count-- > 0) *out++ = *in++;
    } else {
        while (count-- > 0) out[count] = in[count];
    }
    return to;
}

void* memset(void* to, int value, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    while (count-- > 0) *out++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    auto* a = static_cast<const unsigned char*>(left);
    auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b)
        if (*a != *b) return *a < *b ? -1 : 1;
    return 0;
}

std::size_t strlen(const char* text) {
    const char* end = text;
    while (*end != '\0') ++end;
    return static_cast<std::size_t>(end - text);
}

char* strrchr(const char* text, int wanted) {
    const char* found = nullptr;
    do {
        if (*text == static_cast<char>(wanted)) found = text;
    } while (*text++ != '\0');
    return const_cast<char*>(found);
}

}  // extern "C"
