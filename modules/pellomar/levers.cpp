// "THRT" and "MIXT": lever knobs that slide with their token variables and
// turn a pointer position in the slot into the lever's key event, in the
// gauge's on-screen size. The mixture lever also traces what it sends.
#include "framework/element_tree.h"
#include "framework/exact_f64.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/host_values.h"
#include "pellomar.h"
#include "platform/process_setting.h"
#include "platform/text_append.h"
#include "trace_line.h"

static constexpr u32 THROTTLE_TOKEN = 128;
static constexpr u32 MIXTURE_TOKEN = 130;
static constexpr u32 THROTTLE_SET_EVENT = 65697;   // 0x100A1
static constexpr u32 MIXTURE_SET_EVENT = 65773;    // 0x100ED

static constexpr s32 SERVICE_BEFORE_FIRST_CLICK = 4;

// 1/159: both levers scale by it, although the throttle slot is 167 high.
static constexpr f64 LEVER_SCALE = 0.006289308176100629;
static constexpr u32 THROTTLE_ZERO_LINE = 35;
static constexpr u32 MIXTURE_ZERO_LINE = 41;
static constexpr f64 THROTTLE_TRAVEL = 132.0;
static constexpr f64 MIXTURE_TRAVEL = 158.0;
static constexpr u32 LEVER_OFFSET_LIMIT = 124;    // offsets 1 to 123 set the lever
static constexpr u32 MIXTURE_TRACE_LIMIT = 104;   // offsets 1 to 103 are traced

// The trace's place is a setting; its line end is the platform's text mode.
static const char* const MIXTURE_TRACE_VARIABLE = "MIXTURE_TRACE_FILE";
#if defined(_WIN32)
static const char* const MIXTURE_TRACE_DEFAULT = "C:\\MIXTURE.TXT";
#else
static const char* const MIXTURE_TRACE_DEFAULT = "MIXTURE.TXT";
#endif

// Module state: each lever's background, saved at service code 4.
static Element* throttle_dial = nullptr;
static Element* mixture_dial = nullptr;

static constexpr u32 MIXTURE_TRACE_PATH_CAPACITY = 1024;

static const char* mixture_trace_path(char (&configured)[MIXTURE_TRACE_PATH_CAPACITY]) {
    return platform_setting(MIXTURE_TRACE_VARIABLE, configured, sizeof configured) != 0 ? configured
                                                                                        : MIXTURE_TRACE_DEFAULT;
}

// The background's height as the host installed it, 0 before that.
static u32 installed_height(Element* dial) {
    const HostPictureHead* picture = element_record<v700::StaticImageElement>(dial)->host_picture;
    return picture != nullptr ? static_cast<u32>(picture->size.y) : 0;
}

// h - y - zero line in 32-bit arithmetic, taken as unsigned: a pointer
// below the zero line gives a huge offset, which the bounds then refuse.
static u32 lever_offset(u32 height, const PixelPoint* position, u32 zero_line) {
    return height - static_cast<u32>(position->y) - zero_line;
}

static void GAUGE_CALL throttle_gauge_callback(GaugeHeader* header, s32 service_code, HostWord) {
    if (service_code == SERVICE_BEFORE_FIRST_CLICK) throttle_dial = gauge_root(header);
}

static void GAUGE_CALL mixture_gauge_callback(GaugeHeader* header, s32 service_code, HostWord) {
    if (service_code == SERVICE_BEFORE_FIRST_CLICK) mixture_dial = gauge_root(header);
}

static s32 GAUGE_CALL throttle_drag(PixelPoint* position, u32) {
    if (throttle_dial == nullptr) return 0;
    u32 height = installed_height(throttle_dial);
    u32 offset = lever_offset(height, position, THROTTLE_ZERO_LINE);
    if (offset == 0 || offset >= LEVER_OFFSET_LIMIT) return 0;
    f64 scale = height * LEVER_SCALE;
    f64 value = (THROTTLE_TRAVEL / scale) * offset;
    host_trigger_key_event(THROTTLE_SET_EVENT, static_cast<u32>(truncate_to_s32(value)));
    return 0;
}

static s32 GAUGE_CALL mixture_drag(PixelPoint* position, u32) {
    if (mixture_dial == nullptr) return 0;
    u32 height = installed_height(mixture_dial);
    u32 offset = lever_offset(height, position, MIXTURE_ZERO_LINE);
    f64 scale = height * LEVER_SCALE;
    // Opened at every call, so the trace exists after the first one. The
    // line goes in whole or not at all: a full disk never leaves half of it.
    char line[TRACE_LINE_CAPACITY];
    size_t length = 0;
    if (offset != 0 && offset < MIXTURE_TRACE_LIMIT)
        length = format_trace_line(line, static_cast<int>(offset), (MIXTURE_TRAVEL / scale) * offset);
    char configured[MIXTURE_TRACE_PATH_CAPACITY];
    platform_append_text(mixture_trace_path(configured), line, static_cast<u32>(length));
    if (offset != 0 && offset < LEVER_OFFSET_LIMIT)
        host_trigger_key_event(MIXTURE_SET_EVENT, static_cast<u32>(truncate_to_s32((MIXTURE_TRAVEL / scale) * offset)));
    return 0;
}

// --- "THRT" ---

static v700::SliderElement thrt_knob = {
    .header = {
        .kind = ELEMENT_SLIDER,
        .bitmap_id = 1070,
        .place = {0, 80},
        .owner = &thrt_header.header,
        .draw_flags = 0x4003,
    },
    .x_var = {.token_id = 0},
    .x_hook = nullptr,
    .x_scale = 0.0,
    .y_var = {.token_id = THROTTLE_TOKEN},
    .y_hook = nullptr,
    .y_scale = -0.003845,
};

static Element* thrt_children[] = {&thrt_knob.header, nullptr};

static v700::StaticImageElement thrt_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = 1060,
        .place = {0, 0},
        .owner = &thrt_header.header,
        .children = thrt_children,
        .draw_flags = 0x4001,
    },
};

static Element* thrt_root = &thrt_background.header;

static MouseRect thrt_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0xAB6C},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 24, 90, 142}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_DRAG, .key_event = 0, .on_click = exact_f64<throttle_drag>},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader thrt_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "THRT",
        .root_slot = &thrt_root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 91,
        .click_areas = thrt_mouse_rects,
        .service_handler = throttle_gauge_callback,
    },
};

// --- "MIXT" ---

static v700::SliderElement mixt_knob = {
    .header = {
        .kind = ELEMENT_SLIDER,
        .bitmap_id = 1090,
        .place = {0, 84},
        .owner = &mixt_header.header,
        .draw_flags = 0x4003,
    },
    .x_var = {.token_id = 0},
    .x_hook = nullptr,
    .x_scale = 0.0,
    .y_var = {.token_id = MIXTURE_TOKEN},
    .y_hook = nullptr,
    .y_scale = -0.00299,
};

static Element* mixt_children[] = {&mixt_knob.header, nullptr};

static v700::StaticImageElement mixt_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = 1080,
        .place = {0, 0},
        .owner = &mixt_header.header,
        .children = mixt_children,
        .draw_flags = 0x4001,
    },
};

static Element* mixt_root = &mixt_background.header;

static MouseRect mixt_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0xAB6B},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 26, 90, 132}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_DRAG, .key_event = 0, .on_click = exact_f64<mixture_drag>},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader mixt_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "MIXT",
        .root_slot = &mixt_root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 91,
        .click_areas = mixt_mouse_rects,
        .service_handler = mixture_gauge_callback,
    },
};
