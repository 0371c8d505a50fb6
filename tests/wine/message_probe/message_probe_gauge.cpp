// A test module that shows whether the host dispatches its thread's window
// messages before a cycle's updates: placed (service code 2), "pump" posts
// a message to a window of its own; at every update it reports, as event
// 0x11004, 1 once its window procedure has had it, else 0.
#include <windows.h>

#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

namespace {

constexpr u32 MESSAGE_SEEN = 0x11004;   // an event id the aircraft model ignores
constexpr s32 SERVICE_INSTALL = 2, SERVICE_UPDATE = 6;
constexpr UINT PROBE_MESSAGE = WM_APP + 1;

extern v700::GaugeHeader pump_header;

HWND probe_window = nullptr;
bool message_seen = false;

LRESULT CALLBACK probe_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == PROBE_MESSAGE) {
        message_seen = true;
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void GAUGE_CALL pump_service(GaugeHeader*, s32 code, HostWord) {
    if (code == SERVICE_INSTALL && probe_window == nullptr) {
        WNDCLASSA window_class = {};
        window_class.lpfnWndProc = probe_procedure;
        window_class.hInstance = GetModuleHandleA("message_probe.gau");
        window_class.lpszClassName = "message_probe";
        RegisterClassA(&window_class);
        // Never shown: it only receives the message.
        probe_window = CreateWindowExA(0, "message_probe", "", 0, 0, 0, 1, 1, nullptr, nullptr, window_class.hInstance,
                                       nullptr);
        if (probe_window != nullptr) PostMessageA(probe_window, PROBE_MESSAGE, 0, 0);
    }
    if (code == SERVICE_UPDATE) host_trigger_key_event(MESSAGE_SEEN, message_seen ? 1 : 0);
}

v700::StaticImageElement pump_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &pump_header.header},
};

Element* pump_root = &pump_background.header;

constinit v700::GaugeHeader pump_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "pump",
        .root_slot = &pump_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 10,
        .click_areas = nullptr,
        .service_handler = pump_service,
    },
};

}  // namespace

GAUGE_MODULE_LINKAGE(&pump_header.header)
