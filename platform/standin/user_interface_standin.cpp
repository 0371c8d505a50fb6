#include "../user_interface.h"

#include "standin_control.h"

extern "C" void* standin_find_registered_window(const char* class_name);

WindowHandle platform_find_window(const char* class_name, const char* /*title*/) {
    return class_name != nullptr ? standin_find_registered_window(class_name) : nullptr;
}

// Answered at once, as if the user pressed OK.
s32 platform_message_box(WindowHandle /*owner*/, const char* text, const char* /*caption*/,
                         u32 /*style*/) {
    standin_log("message %s", text != nullptr ? text : "");
    return 1;
}
