/*
 * Formats printf-style text into a buffer of at least FORMATTED_PRINT_LIMIT + 1 bytes, cutting
 * longer text and returning the length kept.
 */
#include "../formatted_print.h"

#include <cstdarg>
#include <cstdio>

s32 platform_format(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, FORMATTED_PRINT_LIMIT + 1, format, args);
    va_end(args);
    if (written > FORMATTED_PRINT_LIMIT) written = FORMATTED_PRINT_LIMIT;
    return written;
}
