// The POSIX forms of the hour file's services. rename() replaces the
// target atomically, which is all the real service promises. Nothing is
// logged; writes follow the disk-full fault and reads the read-error
// fault (regular_file.h), and a warning goes to the host (standin_warn).
#include "../file_replace.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "regular_file.h"
#include "standin_control.h"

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
        ssize_t read_now = read_once(fd, bytes + got, capacity - got);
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

s32 platform_create_file(const char* path, const u8* bytes, u32 length) {
    int fd = open_regular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) return 0;
    // A regular file takes a write whole but on a full disk: one is enough.
    bool whole = write_once(fd, bytes, length) == static_cast<ssize_t>(length);
    bool closed = close(fd) == 0;
    if (whole && closed) return 1;
    unlink(path);
    return 0;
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

void platform_find_longer_names(const char* path, PlatformFoundPath found, void* context) {
    const char* slash = std::strrchr(path, '/');
    size_t folder_length = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
    const char* name = path + folder_length;
    size_t name_length = std::strlen(name);
    std::string folder(path, folder_length);
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = readdir(entries)) {
        if (std::strlen(entry->d_name) <= name_length || std::strncmp(entry->d_name, name, name_length) != 0) continue;
        found(context, (folder + entry->d_name).c_str());
    }
    closedir(entries);
}

u32 platform_process_id(void) { return static_cast<u32>(getpid()); }

s32 platform_full_path(const char* path, char* out, u32 capacity) {
    std::string full = path;
    if (path[0] != '/') {
        char folder[4096];
        if (getcwd(folder, sizeof folder) == nullptr) return 0;
        full = std::string(folder) + (folder[1] != '\0' ? "/" : "") + path;
    }
    if (full.size() >= capacity) return 0;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 1;
}

// A lock of the file's first byte, which a Windows program's LockFile of
// the same file (under Wine) meets as well. Record locks belong to the
// process, not to a descriptor a fork shares, so a child a module started
// never keeps the lock after the host has gone.
s32 platform_lock_file(const char* path, HostWord* lock) {
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) return PLATFORM_LOCK_UNAVAILABLE;
    struct flock first_byte = {};
    first_byte.l_type = F_WRLCK;
    first_byte.l_whence = SEEK_SET;
    first_byte.l_len = 1;
    int fd = open_regular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0) {
        // Another user's lock file: it can still say whether its owner holds it.
        fd = open_regular(path, O_RDONLY | O_NOFOLLOW);
        if (fd < 0) return PLATFORM_LOCK_UNAVAILABLE;
        bool held = fcntl(fd, F_GETLK, &first_byte) == 0 && first_byte.l_type != F_UNLCK;
        close(fd);
        return held ? PLATFORM_LOCK_HELD_ELSEWHERE : PLATFORM_LOCK_UNAVAILABLE;
    }
    if (fcntl(fd, F_SETLK, &first_byte) == 0) {
        *lock = static_cast<HostWord>(fd);
        return PLATFORM_LOCK_TAKEN;
    }
    int error = errno;
    close(fd);
    return error == EAGAIN || error == EACCES ? PLATFORM_LOCK_HELD_ELSEWHERE : PLATFORM_LOCK_UNAVAILABLE;
}

void platform_unlock_file(HostWord lock) { close(static_cast<int>(lock)); }

s32 platform_lock_is_at(HostWord lock, const char* path) {
    struct stat held, there;
    if (fstat(static_cast<int>(lock), &held) != 0 || lstat(path, &there) != 0) return 0;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino ? 1 : 0;
}

void platform_warn(const char* line) { standin_warn(line); }
