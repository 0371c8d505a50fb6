#include "../file_replace.h"

#include <windows.h>

#include <cstddef>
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
