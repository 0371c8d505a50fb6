// Formatted output to a file in a Windows module goes to the C library's
// (msvcrt.dll) own: the C++ headers route fprintf and its kin to the
// compiler's replacement printf, whose library also brings exit handlers.
#include <cstdarg>
#include <cstdio>

// The C library's vfprintf by its own symbol: the headers' vfprintf is an
// inline over __mingw_vfprintf, defined here.
extern "C" int __cdecl c_library_vfprintf(std::FILE* stream, const char* format, va_list arguments) __asm__("_vfprintf");

extern "C" int __cdecl __mingw_vfprintf(std::FILE* stream, const char* format, va_list arguments) {
    return c_library_vfprintf(stream, format, arguments);
}
