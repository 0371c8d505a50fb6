// The POSIX forms of the file services; nothing here is logged or faulted.
// rename() replaces the target atomically, which is all the real service
// promises.
#include "../file_replace.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

s32 platform_replace_file(const char* source, const char* target) {
    return std::rename(source, target) == 0 ? 1 : 0;
}

// A hard link fails when the target exists, so it places a new file
// without the window a check-then-rename would leave. File systems without
// hard links fall back to that check.
s32 platform_place_new_file(const char* source, const char* target) {
    if (link(source, target) == 0) {
        unlink(source);
        return 1;
    }
    if (errno == EEXIST || !platform_file_missing(target)) return 0;
    return std::rename(source, target) == 0 ? 1 : 0;
}

s32 platform_file_missing(const char* path) {
    struct stat info;
    return lstat(path, &info) != 0 && errno == ENOENT ? 1 : 0;
}

// Root may write anything, so a file with no write permission for anyone
// counts as read-only too: that is what its owner asked for.
s32 platform_file_read_only(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return 0;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 1;
    return access(path, W_OK) != 0 && errno == EACCES ? 1 : 0;
}

s32 platform_follow_link(const char* path, char* out, u32 capacity) {
    static constexpr int MOST_LINKS = 40;  // the kernel's own limit
    size_t length = std::strlen(path);
    if (capacity == 0 || length >= capacity) return 0;
    std::memcpy(out, path, length + 1);
    for (int hop = 0; hop <= MOST_LINKS; ++hop) {
        struct stat info;
        if (lstat(out, &info) != 0 || !S_ISLNK(info.st_mode)) return 1;
        char target[4096];
        ssize_t read = readlink(out, target, sizeof target);
        if (read <= 0 || static_cast<size_t>(read) >= sizeof target) return 0;
        size_t target_length = static_cast<size_t>(read);
        // A relative target is relative to the link's own folder.
        size_t folder = 0;
        if (target[0] != '/') {
            const char* slash = std::strrchr(out, '/');
            if (slash != nullptr) folder = static_cast<size_t>(slash - out) + 1;
        }
        if (folder + target_length >= capacity) return 0;
        std::memcpy(out + folder, target, target_length);
        out[folder + target_length] = '\0';
    }
    return 0;
}
