// What the POSIX file services share: opening a regular file without ever
// waiting on anything else, a write that the disk-full fault cuts short
// (after half its bytes), as a file system that fills up does, and a read
// that the read-error fault fails, as a failing disk does.
// A file read whole, with a bound on its size, is opened through
// ../checked_read.h instead, as the host opens its own.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin_control.h"

namespace standin_files {

// Opens what stat found to be a regular file without waiting on anything
// (a FIFO swapped in since would block a plain open), then makes sure it is
// still one and takes the descriptor back to blocking writes.
inline int open_regular(const char* path, int flags, mode_t mode = 0) {
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat info;
    int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// One write of everything, which a full disk (or the fault) may cut short.
inline ssize_t write_once(int fd, const void* bytes, size_t length) {
    if (standin_fault_active(StandinFault::disk_full) && length > 1) {
        ssize_t written = write(fd, bytes, length / 2);
        if (written >= 0) errno = ENOSPC;
        return written < 0 ? -1 : written;
    }
    ssize_t written;
    do {
        written = write(fd, bytes, length);
    } while (written < 0 && errno == EINTR);
    return written;
}

// One read, which a failing disk (or the fault) may refuse.
inline ssize_t read_once(int fd, void* bytes, size_t length) {
    if (standin_fault_active(StandinFault::read_error)) {
        errno = EIO;
        return -1;
    }
    return read(fd, bytes, length);
}

}  // namespace standin_files
