// The hour file's services: replacing one file by another in a single step
// (whoever opens the target finds either its old contents or the new
// ones), reading and writing whole small files, the few questions a
// careful writer asks before it touches anything, and the lock that keeps
// a second process from writing at all.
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

// Creates a new regular file at `path` holding `bytes`; non-zero when
// every byte is written and the file closed. Anything already at `path`
// (a file, a link, even a dangling one) makes it fail and is left as it
// is, so the file written is always this call's own; a file it made but
// could not fill is removed again.
s32 platform_create_file(const char* path, const u8* bytes, u32 length);

// Removes the file or link at `path` (never what a link names); a folder
// or anything else is left. Non-zero when it is gone.
s32 platform_remove_file(const char* path);

// Follows `path` through symbolic links to the file they end at (which
// may not exist yet) and writes that file's path to `out`; non-zero on
// success, 0 for a loop or a path longer than `capacity` - 1. A path that
// is no link comes back as it is.
s32 platform_follow_link(const char* path, char* out, u32 capacity);

// Calls `found(context, path)` for every entry in the folder of `path`
// whose name is `path`'s own name followed by at least one more character,
// the folder spelt as in `path`. `found` may remove or rename the entry it
// is given.
using PlatformFoundPath = void (*)(void* context, const char* path);
void platform_find_longer_names(const char* path, PlatformFoundPath found, void* context);

// This process's number: the same all its life, and no other running
// process's.
u32 platform_process_id(void);

// The absolute path of `path` (relative to the current folder) in `out`;
// non-zero on success, 0 when it does not fit in `capacity`.
s32 platform_full_path(const char* path, char* out, u32 capacity);

// An advisory lock on the regular file at `path`, created empty when
// nothing is there and never written: it is this process's until
// platform_unlock_file or the process's end, however that comes (a kill
// included). Locks shut out other processes only; `*lock` is what to
// give back.
enum PlatformLockResult : s32 {
    PLATFORM_LOCK_UNAVAILABLE = 0,     // the file cannot be opened, or the system keeps no lock on it
    PLATFORM_LOCK_TAKEN = 1,
    PLATFORM_LOCK_HELD_ELSEWHERE = 2,  // another process holds it
};
s32 platform_lock_file(const char* path, HostWord* lock);
void platform_unlock_file(HostWord lock);
// Whether `lock` is still on the file at `path`: 0 once that file has been
// removed or replaced (another may have been made and locked in its place).
s32 platform_lock_is_at(HostWord lock, const char* path);

// One line on the process's standard error, where it has one (the panel
// host's; a program without a console drops it).
void platform_warn(const char* line);
