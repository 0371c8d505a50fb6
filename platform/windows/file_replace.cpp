#include "../file_replace.h"

#include <windows.h>

// A rename within one volume; no write-through, so the cost stays that of
// the rename itself.
s32 platform_replace_file(const char* source, const char* target) {
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}
