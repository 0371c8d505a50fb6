// The gauge definition model: the records a module declares its gauges in
// and the host reads in place. Layouts are fixed for the 32-bit target:
// packed at 4 bytes, so an f64 may sit at an offset that is only a
// multiple of 4. Fields marked host-owned are 0 in a module's data and are
// written only by the host.
#pragma once

#include "gauge_abi.h"

#pragma pack(push, 4)

struct Element;
struct ModuleVar;
struct GaugeHeader;

struct PixelPoint {
    s32 x;
    s32 y;
};
GAUGE_ASSERT_SIZE(PixelPoint, 8);
GAUGE_ASSERT_OFFSET(PixelPoint, y, 4);

// Callbacks carried by elements and click areas.
using VarHook = f64(GAUGE_CALL*)(ModuleVar* source);        // version 610
using ElementHook = f64(GAUGE_CALL*)(Element* element);     // version 700
using ClickHandler = s32(GAUGE_CALL*)(PixelPoint* position, u32 event_bits);
using GaugeServiceHandler = void(GAUGE_CALL*)(GaugeHeader* header, s32 service_code,
                                              HostWord extra);

// Lifecycle routines named in every header.
using LifecycleRoutine = void(GAUGE_CALL*)(void);
using InstallRoutine = void(GAUGE_CALL*)(ModuleHandle module_instance);
using GenerateRoutine = void(GAUGE_CALL*)(u32 phase);

// The host's record of an installed bitmap, reached through a static
// image's host_picture. Only the size is part of the contract.
struct HostPictureHead {
    u32 host_word;      // host-owned
    PixelPoint size;    // width and height at the size the gauge is placed at
};

struct ModuleVar {
    u32 token_id;       // module: the token variable read; 0 = none
    void* binding;      // host-owned
    u32 value_type;     // host-owned
    u8 current[8];      // host writes: an f64, or a u32/s32 in the first four bytes
    u8 spare_value[8];  // host-owned
};
GAUGE_ASSERT_SIZE(ModuleVar, 28);
GAUGE_ASSERT_OFFSET(ModuleVar, binding, 4);
GAUGE_ASSERT_OFFSET(ModuleVar, value_type, 8);
GAUGE_ASSERT_OFFSET(ModuleVar, current, 12);
GAUGE_ASSERT_OFFSET(ModuleVar, spare_value, 20);

struct NonlinearityEntry {
    PixelPoint target;  // where the needle tip points for at_value
    f64 at_value;
    f64 host_angle;     // host-owned
};
GAUGE_ASSERT_SIZE(NonlinearityEntry, 24);
GAUGE_ASSERT_OFFSET(NonlinearityEntry, at_value, 8);
GAUGE_ASSERT_OFFSET(NonlinearityEntry, host_angle, 16);

// One row of an element's failure list; a row with failure_id 0 ends it.
struct FailureRecord {
    u32 failure_id;
    u32 reaction;
    u32 reserved;
};
GAUGE_ASSERT_SIZE(FailureRecord, 12);
GAUGE_ASSERT_OFFSET(FailureRecord, reaction, 4);
GAUGE_ASSERT_OFFSET(FailureRecord, reserved, 8);

enum MouseRectType : u32 {
    MOUSE_LIST_END = 0,
    MOUSE_GROUP_START = 1,
    MOUSE_CLICK_AREA = 2,
    MOUSE_GROUP_END = 3,
};

struct MouseArea {
    s32 x, y, width, height;
};

struct MouseRect {
    u32 entry_type;          // MouseRectType
    MouseArea area;          // gauge bitmap pixels; click areas only
    s32 pointer_shape;       // -1 none, 1 and 2 arrows, 5 plain area
    u32 help_text_id;        // group start only
    u32 event_mask;          // click areas only
    u32 key_event;           // sent by the host when the area has no handler
    ClickHandler on_click;
    u32 reserved;
};
GAUGE_ASSERT_SIZE(MouseRect, 44);
GAUGE_ASSERT_OFFSET(MouseRect, area, 4);
GAUGE_ASSERT_OFFSET(MouseRect, pointer_shape, 20);
GAUGE_ASSERT_OFFSET(MouseRect, help_text_id, 24);
GAUGE_ASSERT_OFFSET(MouseRect, event_mask, 28);
GAUGE_ASSERT_OFFSET(MouseRect, key_event, 32);
GAUGE_ASSERT_OFFSET(MouseRect, on_click, 36);
GAUGE_ASSERT_OFFSET(MouseRect, reserved, 40);

// Pointer event bits.
constexpr u32 MOUSE_LEFT_PRESS = 0x20000000;
constexpr u32 MOUSE_LEFT_REPEAT = 0x00200000;
constexpr u32 MOUSE_LEFT_DRAG = 0x00800000;

// Gauge header. This is the version-610 record (88 bytes) and the first 88
// bytes of the version-700 one; every header pointer has this type.
struct GaugeHeader {
    u32 format_version;                // 610 or 700
    const char* title;                 // the name the panel places the gauge by
    Element** root_slot;               // only the first pointer is read
    LifecycleRoutine on_query;
    InstallRoutine on_install;
    LifecycleRoutine on_initialize;
    LifecycleRoutine on_update;
    GenerateRoutine on_generate;
    LifecycleRoutine on_draw;
    LifecycleRoutine on_kill;
    u32 reserved;
    u32 width_mm;
    u32 host_words[8];                 // host-owned
    MouseRect* click_areas;            // version 700; 0 in version 610
    GaugeServiceHandler service_handler;  // version 700 or 0
};
GAUGE_ASSERT_SIZE(GaugeHeader, 88);
GAUGE_ASSERT_OFFSET(GaugeHeader, format_version, 0);
GAUGE_ASSERT_OFFSET(GaugeHeader, title, 4);
GAUGE_ASSERT_OFFSET(GaugeHeader, root_slot, 8);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_query, 12);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_install, 16);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_initialize, 20);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_update, 24);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_generate, 28);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_draw, 32);
GAUGE_ASSERT_OFFSET(GaugeHeader, on_kill, 36);
GAUGE_ASSERT_OFFSET(GaugeHeader, reserved, 40);
GAUGE_ASSERT_OFFSET(GaugeHeader, width_mm, 44);
GAUGE_ASSERT_OFFSET(GaugeHeader, host_words, 48);
GAUGE_ASSERT_OFFSET(GaugeHeader, click_areas, 80);
GAUGE_ASSERT_OFFSET(GaugeHeader, service_handler, 84);

constexpr u32 GAUGE_VERSION_610 = 610;
constexpr u32 GAUGE_VERSION_700 = 700;

enum ElementKind : u32 {
    ELEMENT_STATIC_IMAGE = 0,
    ELEMENT_NEEDLE = 1,
    ELEMENT_STRING = 2,
    ELEMENT_SLIDER = 3,
    ELEMENT_ICON = 4,
    ELEMENT_MOVING_IMAGE = 5,
};

// The element header: the first 60 bytes of every element record.
struct Element {
    u32 kind;                    // ElementKind
    u32 bitmap_id;               // 0xFFFFFFFF for strings
    PixelPoint place;
    PixelPoint last_place;       // host-owned
    PixelPoint pivot;            // needles only
    GaugeHeader* owner;
    Element* prior;              // host-owned
    Element** children;          // null, or a null-terminated list
    FailureRecord* failure_list;
    u32 draw_flags;
    u32 instrument_flags;
    u32 reserved;
};
GAUGE_ASSERT_SIZE(Element, 60);
GAUGE_ASSERT_OFFSET(Element, bitmap_id, 4);
GAUGE_ASSERT_OFFSET(Element, place, 8);
GAUGE_ASSERT_OFFSET(Element, last_place, 16);
GAUGE_ASSERT_OFFSET(Element, pivot, 24);
GAUGE_ASSERT_OFFSET(Element, owner, 32);
GAUGE_ASSERT_OFFSET(Element, prior, 36);
GAUGE_ASSERT_OFFSET(Element, children, 40);
GAUGE_ASSERT_OFFSET(Element, failure_list, 44);
GAUGE_ASSERT_OFFSET(Element, draw_flags, 48);
GAUGE_ASSERT_OFFSET(Element, instrument_flags, 52);
GAUGE_ASSERT_OFFSET(Element, reserved, 56);

constexpr u32 ELEMENT_HIDDEN = 0x40000000;
constexpr u32 ELEMENT_NO_BITMAP = 0xFFFFFFFF;

#include "gauge_records_610.h"
#include "gauge_records_700.h"

#pragma pack(pop)

// An element record's kind-specific view; every kind starts with Element.
template <class Record>
inline Record* element_record(Element* element) {
    return reinterpret_cast<Record*>(element);
}

// The integer and f64 views of a ModuleVar's current value.
f64 module_var_f64(const ModuleVar* var);
u32 module_var_u32(const ModuleVar* var);
s32 module_var_s32(const ModuleVar* var);
