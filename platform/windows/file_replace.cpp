#include "../file_replace.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "disk_file.h"

using namespace windows_files;

// Every call here is one that Windows 95 and NT 4 both export. Windows 95,
// 98 and Me export MoveFileExA but do not implement it
// (ERROR_CALL_NOT_IMPLEMENTED): a file is then replaced in steps, the
// source made durable before the target goes. Sharing modes name read and
// write only (those systems refuse FILE_SHARE_DELETE), but in the reading
// of a symbolic link, which only later systems have.
namespace {

// Written through to the disk before anything is deleted for its sake.
bool make_durable(const char* path) {
    HANDLE file = open_disk_file(path, GENERIC_WRITE, SHARE_READ_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool flushed = FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && flushed;
}

// The steps where MoveFileExA is not implemented: the source whole on
// disk, the target deleted, the source renamed. A kill between the last
// two leaves the source alone, which the hour file's load takes.
s32 replace_in_steps(const char* source, const char* target) {
    if (!make_durable(source)) return 0;
    if (!DeleteFileA(target) && !nothing_there(GetLastError())) return 0;
    return MoveFileA(source, target) ? 1 : 0;
}

}  // namespace

// A rename within one volume; no write-through, so the cost stays that of
// the rename itself.
s32 platform_replace_file(const char* source, const char* target) {
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING)) return 1;
    return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? replace_in_steps(source, target) : 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target,
// as MoveFileA always does.
s32 platform_place_new_file(const char* source, const char* target) {
    if (MoveFileExA(source, target, 0)) return 1;
    return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && MoveFileA(source, target) ? 1 : 0;
}

s32 platform_path_kind(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return nothing_there(GetLastError()) ? PLATFORM_PATH_NOTHING : PLATFORM_PATH_OTHER;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return PLATFORM_PATH_OTHER;
    // A device name ("NUL", "COM1") has attributes too; only an open
    // handle tells a disk file.
    HANDLE file = open_disk_file(path, GENERIC_READ, SHARE_READ_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return PLATFORM_PATH_OTHER;
    CloseHandle(file);
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? PLATFORM_PATH_READ_ONLY : PLATFORM_PATH_FILE;
}

s32 platform_read_file(const char* path, u8* bytes, u32 capacity, u32* length) {
    *length = 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return nothing_there(GetLastError()) ? PLATFORM_READ_MISSING : PLATFORM_READ_REFUSED;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PLATFORM_READ_REFUSED;
    HANDLE file = open_disk_file(path, GENERIC_READ, SHARE_READ_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return nothing_there(GetLastError()) ? PLATFORM_READ_MISSING : PLATFORM_READ_REFUSED;
    u32 got = 0;
    bool failed = false;
    while (got < capacity) {
        DWORD read = 0;
        if (!ReadFile(file, bytes + got, capacity - got, &read, nullptr)) {
            failed = true;
            break;
        }
        if (read == 0) break;
        got += read;
    }
    CloseHandle(file);
    *length = got;
    return failed ? PLATFORM_READ_REFUSED : PLATFORM_READ_DONE;
}

s32 platform_create_file(const char* path, const u8* bytes, u32 length) {
    HANDLE file = open_disk_file(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    bool whole = WriteFile(file, bytes, length, &written, nullptr) && written == length;
    bool closed = CloseHandle(file) != 0;
    if (whole && closed) return 1;
    DeleteFileA(path);
    return 0;
}

s32 platform_remove_file(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return nothing_there(GetLastError()) ? 1 : 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return DeleteFileA(path) ? 1 : 0;
}

// The folder part of `path`: up to its last separator, of either kind, or
// its drive.
static size_t folder_length(const char* path) {
    size_t length = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') length = i + 1;
    return length;
}

// The pattern matches short names too; only the long name the system
// gives back is compared.
void platform_find_longer_names(const char* path, PlatformFoundPath found, void* context) {
    size_t folder = folder_length(path), length = std::strlen(path);
    static char pattern[MAX_PATH + 2], entry[MAX_PATH * 2];
    if (length + 2 > sizeof pattern) return;
    std::memcpy(pattern, path, length);
    pattern[length] = '*';
    pattern[length + 1] = '\0';
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return;
    const char* name = path + folder;
    size_t name_length = length - folder;
    do {
        size_t found_length = std::strlen(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || found_length <= name_length ||
            std::memcmp(data.cFileName, name, name_length) != 0 || folder + found_length >= sizeof entry)
            continue;
        std::memcpy(entry, path, folder);
        std::memcpy(entry + folder, data.cFileName, found_length + 1);
        found(context, entry);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

u32 platform_process_id(void) { return GetCurrentProcessId(); }

s32 platform_full_path(const char* path, char* out, u32 capacity) {
    char* name = nullptr;
    DWORD length = GetFullPathNameA(path, capacity, out, &name);
    return length > 0 && length < capacity ? 1 : 0;
}

// The lock is the first byte of the file, which other processes can then
// neither lock nor write. A file held open without sharing is held too.
s32 platform_lock_file(const char* path, HostWord* lock) {
    HANDLE file = open_disk_file(path, GENERIC_READ | GENERIC_WRITE, SHARE_READ_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? PLATFORM_LOCK_HELD_ELSEWHERE : PLATFORM_LOCK_UNAVAILABLE;
    if (LockFile(file, 0, 0, 1, 0)) {
        *lock = reinterpret_cast<HostWord>(file);
        return PLATFORM_LOCK_TAKEN;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ? PLATFORM_LOCK_HELD_ELSEWHERE
                                                                             : PLATFORM_LOCK_UNAVAILABLE;
}

// Unlocked before the close: a lock left to the close goes only when the
// system gets round to it.
void platform_unlock_file(HostWord lock) {
    HANDLE file = reinterpret_cast<HANDLE>(lock);
    UnlockFile(file, 0, 0, 1, 0);
    CloseHandle(file);
}

// A file open without FILE_SHARE_DELETE can be neither removed nor
// renamed: the locked one stays where it is.
s32 platform_lock_is_at(HostWord, const char*) { return 1; }

// The line ends in a bare line feed, as panel-host.exe's own lines do.
void platform_warn(const char* line) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    WriteFile(error, "\n", 1, &written, nullptr);
}

// Only a symbolic link needs following. Its target is read from the link
// itself (the reparse data every NT system answers), so the module imports
// nothing newer than those systems have; the layouts below are that data's.
namespace {

constexpr DWORD GET_REPARSE_POINT = 0x000900A8;        // the file-system control code
constexpr DWORD SYMBOLIC_LINK_TAG = 0xA000000C;
constexpr DWORD LINK_IS_RELATIVE = 0x1;
constexpr DWORD OPEN_THE_LINK_ITSELF = 0x00200000;     // not what it points to
constexpr DWORD MOST_REPARSE_DATA = 16 * 1024;
constexpr int MOST_LINKS = 31;                         // the system's own limit

#pragma pack(push, 4)
struct SymbolicLinkData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;  // bytes into `names`
    WORD substitute_length;  // bytes
    WORD print_offset;
    WORD print_length;
    DWORD flags;
    WCHAR names[1];
};
#pragma pack(pop)

// The target a link at `path` names, as the system spells it, in `target`;
// 0 when it is unreadable or no symbolic link.
s32 read_link_target(const char* path, char* target, u32 capacity, bool* relative) {
    HANDLE link = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | OPEN_THE_LINK_ITSELF, nullptr);
    if (link == INVALID_HANDLE_VALUE) return 0;
    static DWORD buffer[MOST_REPARSE_DATA / sizeof(DWORD)];
    DWORD returned = 0;
    BOOL read = DeviceIoControl(link, GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &returned, nullptr);
    CloseHandle(link);
    const SymbolicLinkData* data = reinterpret_cast<const SymbolicLinkData*>(buffer);
    const DWORD names_at = offsetof(SymbolicLinkData, names);
    if (!read || returned < names_at || data->tag != SYMBOLIC_LINK_TAG) return 0;
    // The name must lie within what the call returned.
    DWORD offset = data->substitute_offset, length = data->substitute_length;
    if (length == 0 || length % 2 != 0 || names_at + offset + length > returned) return 0;
    const WCHAR* name = data->names + offset / 2;
    int characters = int(length / 2);
    // An absolute target is spelt \??\C:\...; the prefix is the system's.
    if (characters >= 4 && name[0] == L'\\' && name[1] == L'?' && name[2] == L'?' && name[3] == L'\\') {
        name += 4;
        characters -= 4;
    }
    int written = WideCharToMultiByte(CP_ACP, 0, name, characters, target, int(capacity) - 1, nullptr, nullptr);
    if (written <= 0) return 0;
    target[written] = '\0';
    *relative = (data->flags & LINK_IS_RELATIVE) != 0;
    return 1;
}

}  // namespace

s32 platform_follow_link(const char* path, char* out, u32 capacity) {
    size_t length = std::strlen(path);
    if (capacity == 0 || length >= capacity) return 0;
    std::memcpy(out, path, length + 1);
    for (int hop = 0; hop <= MOST_LINKS; ++hop) {
        DWORD attributes = GetFileAttributesA(out);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 1;
        static char target[MAX_PATH * 4];
        bool relative = false;
        if (read_link_target(out, target, sizeof target, &relative) == 0) return 0;
        // A relative target is relative to the link's own folder.
        size_t folder = 0;
        if (relative) {
            const char* slash = std::strrchr(out, '\\');
            const char* other = std::strrchr(out, '/');
            if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
            if (slash != nullptr) folder = size_t(slash - out) + 1;
        }
        size_t target_length = std::strlen(target);
        if (folder + target_length >= capacity) return 0;
        std::memcpy(out + folder, target, target_length + 1);
    }
    return 0;
}
