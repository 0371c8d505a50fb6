// Formatted text into a buffer in a Windows module, through the C
// library's (msvcrt.dll) _vsnprintf: the C++ headers route snprintf and
// its kin to the compiler's replacement printf, whose library also brings
// exit handlers. A file of its own, so a module that only prints to files
// does not import it.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

extern "C" int __cdecl c_library_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments)
    __asm__("__vsnprintf");

// The text is always terminated. Text that does not fit is cut and the
// result is -1 (the C library's way of saying so), never a length the
// caller could mistake for a whole text.
extern "C" int __cdecl __mingw_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
    if (size == 0) return -1;
    int written = c_library_vsnprintf(buffer, size, format, arguments);
    if (written < 0 || static_cast<std::size_t>(written) >= size) {
        buffer[size - 1] = '\0';
        return -1;
    }
    return written;
}
