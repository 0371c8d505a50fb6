// What the Windows file services share: a handle is a regular file only
// when the system says it is on a disk.
#pragma once

#include <windows.h>

namespace windows_files {

constexpr DWORD SHARE_READ_WRITE = FILE_SHARE_READ | FILE_SHARE_WRITE;

inline bool nothing_there(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// An open handle is a regular file only when the system says it is on a
// disk (not a device, a pipe or a console).
inline HANDLE open_disk_file(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
    HANDLE file = CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace windows_files
