// Every function a shipped DLL (the fourteen modules, our FSSound.dll) may
// import: each one exported by both Windows 95 (dsound.dll with DirectX)
// and Windows NT 4, the oldest systems the simulator ran on. A function
// that is exported but does nothing on one of them says so, and the code
// that calls it copes. The one table; tests/wine/pe_checks_test.cpp holds
// each DLL's imports to it.
#pragma once

#include <cstdint>
#include <string>

#include "pe_image.h"
#include "pe_rules.h"

struct OldWindowsImport {
    const char* library;     // lower case
    const char* name;        // null: bound by ordinal
    std::uint16_t ordinal;   // when name is null
    const char* on_old_systems;  // what to know about it there; null: it works as later
};

inline constexpr OldWindowsImport OLD_WINDOWS_IMPORTS[] = {
    {"kernel32.dll", "CloseHandle", 0, nullptr},
    {"kernel32.dll", "CreateFileA", 0, "Windows 95, 98 and Me refuse FILE_SHARE_DELETE: only the reading of a symbolic link, which they lack, asks for it"},
    {"kernel32.dll", "DeleteFileA", 0, nullptr},
    {"kernel32.dll", "DeviceIoControl", 0, "reads a symbolic link; reached only on systems that have them"},
    {"kernel32.dll", "FindClose", 0, nullptr},
    {"kernel32.dll", "FindFirstFileA", 0, nullptr},
    {"kernel32.dll", "FindNextFileA", 0, nullptr},
    {"kernel32.dll", "FindResourceA", 0, nullptr},
    {"kernel32.dll", "FlushFileBuffers", 0, nullptr},
    {"kernel32.dll", "GetCurrentProcessId", 0, nullptr},
    {"kernel32.dll", "GetEnvironmentVariableA", 0, nullptr},
    {"kernel32.dll", "GetFileAttributesA", 0, nullptr},
    {"kernel32.dll", "GetFileSize", 0, nullptr},
    {"kernel32.dll", "GetFileType", 0, nullptr},
    {"kernel32.dll", "GetFullPathNameA", 0, nullptr},
    {"kernel32.dll", "GetLastError", 0, nullptr},
    {"kernel32.dll", "GetModuleFileNameA", 0, nullptr},
    {"kernel32.dll", "GetProcessHeap", 0, nullptr},
    {"kernel32.dll", "GetStdHandle", 0, nullptr},
    {"kernel32.dll", "HeapAlloc", 0, nullptr},
    {"kernel32.dll", "HeapFree", 0, nullptr},
    {"kernel32.dll", "LoadResource", 0, nullptr},
    {"kernel32.dll", "LockFile", 0, nullptr},
    {"kernel32.dll", "LockResource", 0, nullptr},
    {"kernel32.dll", "MoveFileA", 0, nullptr},
    {"kernel32.dll", "MoveFileExA", 0,
     "Windows 95, 98 and Me answer ERROR_CALL_NOT_IMPLEMENTED: platform/windows/file_replace.cpp then replaces in steps"},
    {"kernel32.dll", "ReadFile", 0, nullptr},
    {"kernel32.dll", "SetEndOfFile", 0, nullptr},
    {"kernel32.dll", "SetFilePointer", 0, nullptr},
    {"kernel32.dll", "SetLastError", 0, nullptr},
    {"kernel32.dll", "SizeofResource", 0, nullptr},
    {"kernel32.dll", "UnlockFile", 0, nullptr},
    {"kernel32.dll", "WideCharToMultiByte", 0, nullptr},
    {"kernel32.dll", "WriteFile", 0, nullptr},
    {"user32.dll", "FindWindowA", 0, nullptr},
    {"user32.dll", "MessageBoxA", 0, nullptr},
    {"user32.dll", "wvsprintfA", 0, nullptr},
    {"winmm.dll", "PlaySoundA", 0, nullptr},
    // DirectSoundCreate, by ordinal as the module binds it: DirectX 3 and
    // later (NT 4 from its Service Pack 3).
    {"dsound.dll", nullptr, 1, "needs DirectX"},
};

// The entry of the table that allows `import`, or null.
inline const OldWindowsImport* old_windows_import(const PeImport& import) {
    std::string library = lower(import.library);
    for (const OldWindowsImport& entry : OLD_WINDOWS_IMPORTS) {
        if (library != entry.library) continue;
        if (entry.name != nullptr ? import.name == entry.name : (import.ordinal && *import.ordinal == entry.ordinal))
            return &entry;
    }
    return nullptr;
}
