#include "../process_setting.h"

#include <windows.h>

// The result is the length without the NUL when the value fits, the room
// it needs otherwise, 0 when the variable is not set.
s32 platform_setting(const char* name, char* out, u32 capacity) {
    if (capacity == 0) return 0;
    DWORD length = GetEnvironmentVariableA(name, out, capacity);
    return length > 0 && length < capacity ? 1 : 0;
}
