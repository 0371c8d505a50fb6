/*
 * Formats through wvsprintfA, which has no floating-point conversions and writes at most 1,024
 * bytes.
 */
#include "../formatted_print.h"

#include <windows.h>

#include <cstdarg>

s32 platform_format(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = wvsprintfA(buffer, format, args);
    va_end(args);
    return written;
}
