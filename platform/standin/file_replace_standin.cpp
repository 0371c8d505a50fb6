// The POSIX forms of the hour file's services. rename() replaces the
// target atomically, which is all the real service promises. Nothing is
// logged; writes follow the disk-full fault (regular_file.h).
#include "../file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "regular_file.h"

using namespace standin_files;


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
    if (errno == EEXIST || platform_path_kind(target) != PLATFORM_PATH_NOTHING) return 0;
    return std::rename(source, target) == 0 ? 1 : 0;
}

// Root may write anything, so a file with no write permission for anyone
// counts as read-only too: that is what its owner asked for.
s32 platform_path_kind(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return errno == ENOENT ? PLATFORM_PATH_NOTHING : PLATFORM_PATH_OTHER;
    if (!S_ISREG(info.st_mode)) return PLATFORM_PATH_OTHER;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return PLATFORM_PATH_READ_ONLY;
    if (access(path, W_OK) != 0 && errno == EACCES) return PLATFORM_PATH_READ_ONLY;
    return PLATFORM_PATH_FILE;
}

s32 platform_read_file(const char* path, u8* bytes, u32 capacity, u32* length) {
    *length = 0;
    struct stat info;
    if (stat(path, &info) != 0) return errno == ENOENT ? PLATFORM_READ_MISSING : PLATFORM_READ_REFUSED;
    if (!S_ISREG(info.st_mode)) return PLATFORM_READ_REFUSED;
    int fd = open_regular(path, O_RDONLY);
    if (fd < 0) return errno == ENOENT ? PLATFORM_READ_MISSING : PLATFORM_READ_REFUSED;
    u32 got = 0;
    bool failed = false;
    while (got < capacity) {
        ssize_t read_now = read(fd, bytes + got, capacity - got);
        if (read_now < 0 && errno == EINTR) continue;
        if (read_now <= 0) {
            failed = read_now < 0;
            break;
        }
        got += static_cast<u32>(read_now);
    }
    close(fd);
    *length = got;
    return failed ? PLATFORM_READ_REFUSED : PLATFORM_READ_DONE;
}

s32 platform_write_file(const char* path, const u8* bytes, u32 length) {
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) return 0;
    int fd = open_regular(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    if (fd < 0) return 0;
    // A regular file takes a write whole but on a full disk: one is enough.
    bool whole = write_once(fd, bytes, length) == static_cast<ssize_t>(length);
    bool closed = close(fd) == 0;
    return whole && closed ? 1 : 0;
}

s32 platform_remove_file(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return errno == ENOENT ? 1 : 0;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return 0;
    return unlink(path) == 0 ? 1 : 0;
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
