#include "../file_replace.h"

#include <windows.h>

#include <cstring>

// A rename within one volume; no write-through, so the cost stays that of
// the rename itself.
s32 platform_replace_file(const char* source, const char* target) {
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
s32 platform_place_new_file(const char* source, const char* target) {
    return MoveFileExA(source, target, 0) ? 1 : 0;
}

s32 platform_file_missing(const char* path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0;
}

s32 platform_file_read_only(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 1 : 0;
}

// Only a reparse point needs following; its final path comes from the file
// opened through it. The call is looked up when needed because the systems
// before it have no symbolic files, and a static import would keep the
// module from loading there at all.
s32 platform_follow_link(const char* path, char* out, u32 capacity) {
    size_t length = std::strlen(path);
    if (capacity == 0 || length >= capacity) return 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        std::memcpy(out, path, length + 1);
        return 1;
    }
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetFinalPathNameByHandleA") : nullptr;
    if (found == nullptr) return 0;
    FinalPath final_path = reinterpret_cast<FinalPath>(reinterpret_cast<void*>(found));
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = final_path(file, out, capacity, 0 /* FILE_NAME_NORMALIZED | VOLUME_NAME_DOS */);
    CloseHandle(file);
    return written != 0 && written < capacity ? 1 : 0;
}
