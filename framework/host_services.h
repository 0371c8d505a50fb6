// The host's table of operations. The host writes its address into the
// second word of each module's ImportTable; gauge code reaches every
// operation through the slots below (slot index = 32-bit offset / 4).
#pragma once

#include "gauge_records.h"

// Position is the whole contract: every member is one pointer wide, so adding, dropping or
// reordering one would send later calls to the wrong host operation. Slots that gauges do not call
// stay as void* placeholders to hold the places of those after them.
struct HostServices {
    // 0x60 / 4 = 24 slots come before the first operation used here.
    void* slots_before_0x60[24];
    void(GAUGE_CALL* element_list_query)(Element* root);                              // 0x60
    void(GAUGE_CALL* element_list_install)(Element* root, ModuleHandle module_instance);  // 0x64
    void(GAUGE_CALL* element_list_initialize)(Element* root);                         // 0x68
    void(GAUGE_CALL* element_list_update)(Element* root);                             // 0x6C
    void(GAUGE_CALL* element_list_generate)(Element* root, u32 phase);                // 0x70
    void(GAUGE_CALL* element_list_plot)(Element* root);                               // 0x74
    // Slot 30; without it element_list_kill would slide from slot 31 into this one.
    void* slot_0x78;
    void(GAUGE_CALL* element_list_kill)(Element* root);                               // 0x7C
    void(GAUGE_CALL* mouse_list_install)(MouseRect* first, GaugeHeader* header,
                                         PixelPoint* background_size);                // 0x80
    void(GAUGE_CALL* mouse_list_register)(MouseRect* first, GaugeHeader* header);    // 0x84
    void(GAUGE_CALL* mouse_list_unregister)(MouseRect* first, GaugeHeader* header);  // 0x88
    s32(GAUGE_CALL* panel_window_toggle)(u32 window_id);                              // 0x8C
    void(GAUGE_CALL* trigger_key_event)(u32 key_event, u32 value);                    // 0x90
    void* slot_0x94;
    void(GAUGE_CALL* initialize_var)(ModuleVar* var);                                 // 0x98
    void* slot_0x9C;
    void(GAUGE_CALL* lookup_var)(ModuleVar* var);                                     // 0xA0
};

// Offsets are quoted for 4-byte pointers and scaled to the build's pointer size, so one check
// serves both widths. For lookup_var, 0xA0 / 4 is slot 40: byte 160 in a 32-bit build, 320 in a
// 64-bit one.
#define HOST_SERVICE_SLOT(field, offset32)                                          \
    static_assert(offsetof(HostServices, field) == (offset32) / 4 * sizeof(void*), \
                  "HostServices." #field " must sit in slot " #offset32 " / 4")
HOST_SERVICE_SLOT(element_list_query, 0x60);
HOST_SERVICE_SLOT(element_list_install, 0x64);
HOST_SERVICE_SLOT(element_list_initialize, 0x68);
HOST_SERVICE_SLOT(element_list_update, 0x6C);
HOST_SERVICE_SLOT(element_list_generate, 0x70);
HOST_SERVICE_SLOT(element_list_plot, 0x74);
HOST_SERVICE_SLOT(element_list_kill, 0x7C);
HOST_SERVICE_SLOT(mouse_list_install, 0x80);
HOST_SERVICE_SLOT(mouse_list_register, 0x84);
HOST_SERVICE_SLOT(mouse_list_unregister, 0x88);
HOST_SERVICE_SLOT(panel_window_toggle, 0x8C);
HOST_SERVICE_SLOT(trigger_key_event, 0x90);
HOST_SERVICE_SLOT(initialize_var, 0x98);
HOST_SERVICE_SLOT(lookup_var, 0xA0);
#undef HOST_SERVICE_SLOT
