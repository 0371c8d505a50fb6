// Replacing one file by another in a single step: whoever opens the target
// finds either its old contents or the new ones, never a mixture or an
// empty file. Both files are in the same folder. Beside it, the few
// questions a careful writer asks before it replaces anything.
#pragma once

#include "../framework/gauge_abi.h"

// Renames `source` over `target`, replacing it if it exists; non-zero on
// success. On failure both files are left as they were.
s32 platform_replace_file(const char* source, const char* target);

// Renames `source` to `target` only if nothing is at `target`; non-zero on
// success. An existing target is never touched, even one that appears
// between a check and this call.
s32 platform_place_new_file(const char* source, const char* target);

// Non-zero only when nothing at all is at `path` (a dangling symbolic link
// is something). Any other answer, an error included, counts as present.
s32 platform_file_missing(const char* path);

// Non-zero when the file at `path` is marked read-only (for everyone, or
// for this process), so that a truncating open would be refused.
s32 platform_file_read_only(const char* path);

// Follows `path` through symbolic links to the file they end at (which
// may not exist yet) and writes that file's path to `out`; non-zero on
// success, 0 for a loop or a path longer than `capacity` - 1. A path that
// is no link comes back as it is.
s32 platform_follow_link(const char* path, char* out, u32 capacity);
