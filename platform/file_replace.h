// The hour file's services: replacing one file by another in a single step
// (whoever opens the target finds either its old contents or the new
// ones), reading and writing whole small files, and the few questions a
// careful writer asks before it touches anything.
//
// Nothing here (nor in text_append.h) ever opens, waits on, writes or
// replaces anything but a regular file: a folder, FIFO, device or socket
// at a path (or at the end of a link) is refused and left as it is.
#pragma once

#include "../framework/gauge_abi.h"

// Renames `source` over `target`, replacing it if it exists; non-zero on
// success. On failure the target is as it was; the source too, unless the
// system cannot replace a file in one step (Windows 95, 98 and Me), where
// the target, once the source is on disk, is deleted before the rename: a
// failure after that leaves only the source.
s32 platform_replace_file(const char* source, const char* target);

// Renames `source` to `target` only if nothing is at `target`; non-zero on
// success. An existing target is never touched, even one that appears
// between a check and this call.
s32 platform_place_new_file(const char* source, const char* target);

// What is at `path`, the last link not followed.
enum PlatformPathKind : s32 {
    PLATFORM_PATH_NOTHING = 0,    // nothing at all (a dangling link is something)
    PLATFORM_PATH_FILE = 1,       // a regular file that may be written
    PLATFORM_PATH_READ_ONLY = 2,  // a regular file marked read-only, for everyone or for this process
    PLATFORM_PATH_OTHER = 3,      // a folder, FIFO, device, socket or link, or no answer
};
s32 platform_path_kind(const char* path);

// Reads the start of the regular file at `path` (a link is followed):
// up to `capacity` bytes into `bytes`, fewer only where the file ends,
// their number in `*length`. The open never waits.
enum PlatformReadResult : s32 {
    PLATFORM_READ_MISSING = 0,  // nothing there
    PLATFORM_READ_DONE = 1,
    PLATFORM_READ_REFUSED = 2,  // not a regular file, or it could not be opened or read
};
s32 platform_read_file(const char* path, u8* bytes, u32 capacity, u32* length);

// Makes `bytes` the whole contents of the regular file at `path`, created
// when nothing is there; non-zero when every byte is written and the file
// closed. A link at `path` is not followed.
s32 platform_write_file(const char* path, const u8* bytes, u32 length);

// Removes the file or link at `path` (never what a link names); a folder
// or anything else is left. Non-zero when it is gone.
s32 platform_remove_file(const char* path);

// Follows `path` through symbolic links to the file they end at (which
// may not exist yet) and writes that file's path to `out`; non-zero on
// success, 0 for a loop or a path longer than `capacity` - 1. A path that
// is no link comes back as it is.
s32 platform_follow_link(const char* path, char* out, u32 capacity);
