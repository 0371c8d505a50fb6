/*
 * Copies an environment variable whole, terminator included; an unset, empty or too long value
 * returns 0 and leaves `out` untouched.
 */
#include "../process_setting.h"

#include <cstdlib>
#include <cstring>

s32 platform_setting(const char* name, char* out, u32 capacity) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0' || capacity == 0) return 0;
    size_t length = std::strlen(value);
    if (length >= capacity) return 0;
    std::memcpy(out, value, length + 1);
    return 1;
}
