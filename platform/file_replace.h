// Replacing one file by another in a single step: whoever opens the target
// finds either its old contents or the new ones, never a mixture or an
// empty file. Both files are in the same folder.
#pragma once

#include "../framework/gauge_abi.h"

// Renames `source` over `target`, replacing it if it exists; non-zero on
// success. On failure both files are left as they were.
s32 platform_replace_file(const char* source, const char* target);
