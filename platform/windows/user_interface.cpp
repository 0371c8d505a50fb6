/*
 * Hands window lookup and message boxes to Win32; a null class name or title matches any, and the
 * box returns the chosen button's id.
 */
#include "../user_interface.h"

#include <windows.h>

WindowHandle platform_find_window(const char* class_name, const char* title) {
    return FindWindowA(class_name, title);
}

s32 platform_message_box(WindowHandle owner, const char* text, const char* caption, u32 style) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}
