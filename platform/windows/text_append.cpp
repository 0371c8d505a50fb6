/*
 * Appends text to a file, creating it when missing. The text is expanded in memory first, so that
 * one write carries it, and a write that falls short is cut off again.
 */
#include "../text_append.h"

#include <windows.h>

#include "disk_file.h"

using namespace windows_files;

// Text mode: each '\n' is written as "\r\n", in one write.
s32 platform_append_text(const char* path, const char* text, u32 length) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    HANDLE file = open_disk_file(path, GENERIC_WRITE, SHARE_READ_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return 0;
    bool whole = true;
    if (length > 0) {
        char local[1024];
        // Each character may become two: up to 512 fit the local buffer even if all are newlines,
        // and longer texts use the heap.
        char* lines = length <= sizeof local / 2 ? local : static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 2 * length));
        LONG start_high = 0;
        DWORD start = SetFilePointer(file, 0, &start_high, FILE_END);
        // 0xFFFFFFFF is also a valid low half, as in a file of 0x1FFFFFFFF bytes, so only the last
        // error tells a failure.
        whole = lines != nullptr && !(start == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
        if (whole) {
            DWORD bytes = 0;
            for (u32 i = 0; i < length; ++i) {
                if (text[i] == '\n') lines[bytes++] = '\r';
                lines[bytes++] = text[i];
            }
            DWORD written = 0;
            whole = WriteFile(file, lines, bytes, &written, nullptr) && written == bytes;
            if (!whole && written > 0) {
                // Back to the old end, with `start_high` as the upper half of the offset, so no
                // partial text stays.
                SetFilePointer(file, static_cast<LONG>(start), &start_high, FILE_BEGIN);
                SetEndOfFile(file);
            }
        }
        if (lines != nullptr && lines != local) HeapFree(GetProcessHeap(), 0, lines);
    }
    CloseHandle(file);
    return whole ? 1 : 0;
}
