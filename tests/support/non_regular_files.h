// The things at a file's name that are no regular file, for the tests that
// the gauges' files never open, wait on or replace one: a FIFO, a folder,
// a socket and a device node (a private one, made only where mknod is
// allowed, numbered as zero's: 1, 5).
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

struct NotAFile {
    const char* name;
    mode_t type;                            // what lstat finds where it was made
    std::function<bool(const char*)> make;  // false: it cannot be made here
    bool may_be_refused;                    // the device node: no mknod here is no failure
};

inline bool make_socket(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return bound;
}

inline const dev_t PRIVATE_DEVICE = makedev(1, 5);

inline std::vector<NotAFile> not_files() {
    return {
        {"a FIFO", S_IFIFO, [](const char* path) { return mkfifo(path, 0600) == 0; }, false},
        {"a folder", S_IFDIR, [](const char* path) { return std::filesystem::create_directory(path); }, false},
        {"a socket", S_IFSOCK, make_socket, false},
        {"a device node", S_IFCHR, [](const char* path) { return mknod(path, S_IFCHR | 0600, PRIVATE_DEVICE) == 0; },
         true},
    };
}

// Whether what lstat finds at `path` is still what `kind` made.
inline bool still_there(const NotAFile& kind, const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && (info.st_mode & S_IFMT) == kind.type &&
           (kind.type != S_IFCHR || info.st_rdev == PRIVATE_DEVICE);
}
