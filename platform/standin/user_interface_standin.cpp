// The window services. Both are logged with what the module asked, since
// the host could not see it otherwise: "findwindow CLASS" (the title is
// always none here), and "messagebox caption=\"CAPTION\" style=0xSTYLE"
// before the box's "message TEXT" line, which the Win32 host logs alike.
#include "../user_interface.h"

#include "standin_control.h"

extern "C" void* standin_find_registered_window(const char* class_name);

WindowHandle platform_find_window(const char* class_name, const char* title) {
    standin_log("findwindow %s%s", class_name != nullptr ? class_name : "(none)", title != nullptr ? " titled" : "");
    return class_name != nullptr && title == nullptr ? standin_find_registered_window(class_name) : nullptr;
}

// Answered at once, as if the user pressed OK.
s32 platform_message_box(WindowHandle /*owner*/, const char* text, const char* caption, u32 style) {
    standin_log("messagebox caption=\"%s\" style=0x%X", caption != nullptr ? caption : "(none)", style);
    standin_log("message %s", text != nullptr ? text : "");
    return 1;
}
