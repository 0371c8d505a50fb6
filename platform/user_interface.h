// The two window services the modules use: finding a top-level window by
// class name, and a warning box that waits for the user.
#pragma once

#include "../framework/gauge_abi.h"

using WindowHandle = void*;

constexpr u32 MESSAGE_BOX_WARNING_OK = 0x30;

WindowHandle platform_find_window(const char* class_name, const char* title);
s32 platform_message_box(WindowHandle owner, const char* text, const char* caption, u32 style);
