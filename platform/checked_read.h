// The one way every file the host, the stand-ins and our sound library
// read is opened: only a regular file (or a link to one) is opened, never
// in a way that waits (a FIFO waits for a writer, a device may never end),
// and its size is taken from the open file before any of it is read, so a
// file larger than its kind may hold is refused unread. Header-only and
// free of the C++ library, so that the sound library, linked like a
// module, uses it as the host does.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace checked_read {

enum class Refusal {
    none,
    missing,      // nothing there
    unreadable,   // there, but it cannot be opened or read
    folder,
    fifo,         // or a Windows pipe
    socket,
    device,
    other,        // some other kind of file that is not a regular one
    too_large,    // larger than the bound given
};

// A refusal of the kind of file as messages say it ("not a regular file
// (a FIFO)"); null for a refusal that is not about the kind.
inline const char* kind_refused(Refusal refusal) {
    switch (refusal) {
    case Refusal::folder: return "not a regular file (a folder)";
    case Refusal::fifo: return "not a regular file (a FIFO)";
    case Refusal::socket: return "not a regular file (a socket)";
    case Refusal::device: return "not a regular file (a device)";
    case Refusal::other: return "not a regular file";
    default: return nullptr;
    }
}

struct File {
#if defined(_WIN32)
    HANDLE handle = INVALID_HANDLE_VALUE;
#else
    int fd = -1;
#endif
    uint64_t size = 0;   // as the open file said before it was read
    Refusal refusal = Refusal::none;

    bool is_open() const {
#if defined(_WIN32)
        return handle != INVALID_HANDLE_VALUE;
#else
        return fd >= 0;
#endif
    }
};

#if !defined(_WIN32)
inline Refusal refusal_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return Refusal::none;
    if (S_ISDIR(mode)) return Refusal::folder;
    if (S_ISFIFO(mode)) return Refusal::fifo;
    if (S_ISSOCK(mode)) return Refusal::socket;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Refusal::device;
    return Refusal::other;
}
#endif

inline void close(File& file) {
#if defined(_WIN32)
    if (file.handle != INVALID_HANDLE_VALUE) CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
#else
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
#endif
}

// Opens path to read when it is a regular file of at most most_bytes;
// otherwise the file is closed and refusal says why.
inline File open(const char* path, uint64_t most_bytes) {
    File file;
#if defined(_WIN32)
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        file.refusal = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Refusal::missing
                                                                                        : Refusal::unreadable;
        return file;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file.refusal = Refusal::folder;
        return file;
    }
    file.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE) {
        file.refusal = Refusal::unreadable;
        return file;
    }
    // A device name (CON, COM1, ...) opens anywhere in a path; only a file
    // on a disk is one.
    DWORD type = GetFileType(file.handle);
    if (type != FILE_TYPE_DISK) {
        file.refusal = type == FILE_TYPE_PIPE ? Refusal::fifo : type == FILE_TYPE_CHAR ? Refusal::device : Refusal::other;
        close(file);
        return file;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file.handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        file.refusal = Refusal::unreadable;
        close(file);
        return file;
    }
    file.size = static_cast<uint64_t>(high) << 32 | low;
#else
    // Looked at before it is opened, so that a device is never opened at
    // all; then again once open, for what may have been swapped in since.
    struct stat info;
    if (stat(path, &info) != 0) {
        file.refusal = errno == ENOENT || errno == ENOTDIR ? Refusal::missing : Refusal::unreadable;
        return file;
    }
    file.refusal = refusal_of_mode(info.st_mode);
    if (file.refusal != Refusal::none) return file;
    do {
        file.fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        file.refusal = errno == ENOENT ? Refusal::missing : errno == ENXIO ? Refusal::socket : Refusal::unreadable;
        return file;
    }
    int status = fcntl(file.fd, F_GETFL);
    if (fstat(file.fd, &info) != 0) {
        file.refusal = Refusal::unreadable;
    } else {
        file.refusal = refusal_of_mode(info.st_mode);
        file.size = static_cast<uint64_t>(info.st_size);
    }
    // A regular file after all: its reads may block as a file's do.
    if (file.refusal == Refusal::none && (status < 0 || fcntl(file.fd, F_SETFL, status & ~O_NONBLOCK) != 0))
        file.refusal = Refusal::unreadable;
    if (file.refusal != Refusal::none) {
        close(file);
        return file;
    }
#endif
    if (file.size > most_bytes) {
        file.refusal = Refusal::too_large;
        close(file);
    }
    return file;
}

// One read of at most length bytes: the count read, 0 at the end, -1 on
// an error (refusal is then unreadable).
inline long read_some(File& file, void* bytes, unsigned long length) {
#if defined(_WIN32)
    DWORD got = 0;
    if (!ReadFile(file.handle, bytes, length, &got, nullptr)) {
        file.refusal = Refusal::unreadable;
        return -1;
    }
    return static_cast<long>(got);
#else
    ssize_t got;
    do {
        got = ::read(file.fd, bytes, length);
    } while (got < 0 && errno == EINTR);
    if (got < 0) file.refusal = Refusal::unreadable;
    return static_cast<long>(got);
#endif
}

// Reads until capacity bytes are in or the file ends; the count read, or
// -1 on an error.
inline long read_up_to(File& file, void* bytes, unsigned long capacity) {
    unsigned long have = 0;
    while (have < capacity) {
        long got = read_some(file, static_cast<char*>(bytes) + have, capacity - have);
        if (got < 0) return -1;
        if (got == 0) break;
        have += static_cast<unsigned long>(got);
    }
    return static_cast<long>(have);
}

}  // namespace checked_read
