// Windows 95, 98 and Me as the hour file meets them: MoveFileExA,
// ReplaceFileA and CreateHardLinkA answer ERROR_CALL_NOT_IMPLEMENTED (the
// first is exported there but does nothing; the others Windows 2000 added).
// Linked into a test build of the tachometer module, these import slots
// take the place of kernel32's, so the module's calls land here; every
// other call goes to the system as before.
#include <windows.h>

namespace {

BOOL WINAPI move_file_ex(LPCSTR, LPCSTR, DWORD) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL WINAPI replace_file(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL WINAPI create_hard_link(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

}  // namespace

// The import slots by the names the module's calls go through.
extern "C" {
extern void* const move_file_ex_slot __asm__("__imp__MoveFileExA@12");
extern void* const replace_file_slot __asm__("__imp__ReplaceFileA@24");
extern void* const create_hard_link_slot __asm__("__imp__CreateHardLinkA@12");
void* const move_file_ex_slot = reinterpret_cast<void*>(&move_file_ex);
void* const replace_file_slot = reinterpret_cast<void*>(&replace_file);
void* const create_hard_link_slot = reinterpret_cast<void*>(&create_hard_link);
}
