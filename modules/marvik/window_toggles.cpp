// "ToggleYoke", "ToggleGPS", "ToggleDown", "ToggleCompass": a picture each,
// and a click that shows or hides one panel window. The yoke's window id
// comes from its parameter string; the others are fixed.
#include "host_forwarding.h"
#include "marvik.h"

// With a fixed id there is no parameter to read, so these three gauges leave their service handler
// null.
static constexpr s32 GPS_WINDOW_ID = 225;
static constexpr s32 DOWN_WINDOW_ID = 50;
static constexpr s32 COMPASS_WINDOW_ID = 75;

// Once per module, not per placed gauge: the last parameter string read
// decides the window of every "ToggleYoke".
static s32 yoke_window_id = 0;

static constexpr s32 PARAMETER_SERVICE_CODE = 2;

// The six characters that C's isspace accepts in the default locale, compared directly so that the
// result depends on no locale setting.
static bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atol's reading: white space, one sign, decimal digits; 0 without digits.
// Digits past the 32-bit range saturate at its ends, so an absurd id stays
// absurd rather than wrapping onto some real window.
static s32 window_id_from_text(const char* text) {
    // The magnitude of the lowest s32, one more than the highest, so it needs the 64-bit type.
    constexpr std::int64_t most_negative = 2147483648;
    while (is_white_space(*text)) ++text;
    // Noted before the sign is stepped over. One sign is allowed: "+-5" stops at the minus and
    // gives 0.
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    std::int64_t magnitude = 0;
    // Reading stops at the first character that is not a digit, so "75 x" gives 75 and "abc" gives
    // 0.
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        // Clamped after every digit, so the next step works on at most 2147483648 * 10 + 9, which
        // 64 bits hold however long the string is.
        if (magnitude > most_negative) magnitude = most_negative;
    }
    // The clamp leaves -2147483648 at the lowest, which still fits s32, so this side needs no
    // further test.
    if (negative) return static_cast<s32>(-magnitude);
    // On the positive side the clamp value is one too high and comes down here: "99999999999"
    // gives 2147483647, while "-99999999999" gives -2147483648.
    return magnitude > 2147483647 ? 2147483647 : static_cast<s32>(magnitude);
}

// Other service codes, a null header and a missing or empty string leave the window id as it was.
// A string without digits does store 0.
static void GAUGE_CALL toggle_yoke_service_handler(GaugeHeader* header, s32 service_code, HostWord) {
    if (service_code != PARAMETER_SERVICE_CODE) return;
    if (header == nullptr) return;
    const char* text = v700::full_header(header)->parameter_text;
    if (text == nullptr || *text == '\0') return;
    yoke_window_id = window_id_from_text(text);
}

// Uses the id read last, or 0 before a parameter string has arrived. The cast wraps a negative id
// into a large unsigned number, -1 becoming 4294967295. The host's result is passed back as the
// click's own.
static s32 GAUGE_CALL toggle_yoke_click(PixelPoint*, u32) {
    return marvik_panel_window_toggle(static_cast<u32>(yoke_window_id));
}
static s32 GAUGE_CALL toggle_gps_click(PixelPoint*, u32) {
    return marvik_panel_window_toggle(static_cast<u32>(GPS_WINDOW_ID));
}
static s32 GAUGE_CALL toggle_down_click(PixelPoint*, u32) {
    return marvik_panel_window_toggle(static_cast<u32>(DOWN_WINDOW_ID));
}
static s32 GAUGE_CALL toggle_compass_click(PixelPoint*, u32) {
    return marvik_panel_window_toggle(static_cast<u32>(COMPASS_WINDOW_ID));
}

// "ToggleYoke"

static v700::StaticImageElement toggle_yoke_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 310, .place = {0, 0},
               .owner = &toggle_yoke_header.header, .draw_flags = 0x1},
};
static Element* toggle_yoke_root = &toggle_yoke_background.header;

// The mask has no MOUSE_LEFT_REPEAT, unlike the trim wheel's: a held button that repeated would
// toggle the window back and forth.
static MouseRect toggle_yoke_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 49, 49}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = toggle_yoke_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

// The one header in this file with a service handler, since its window id arrives as text.
v700::GaugeHeader toggle_yoke_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "ToggleYoke",
        .root_slot = &toggle_yoke_root,
        MARVIK_LIFECYCLE,
        .width_mm = 100,
        .click_areas = toggle_yoke_mouse_rects,
        .service_handler = toggle_yoke_service_handler,
    },
};

// "ToggleGPS"

static v700::StaticImageElement toggle_gps_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 321, .place = {0, 0},
               .owner = &toggle_gps_header.header, .draw_flags = 0x5},
};
static Element* toggle_gps_root = &toggle_gps_background.header;

// Laid out like the yoke's table with a smaller area, 19 by 19. The window is chosen in
// toggle_gps_click, so a new id means no change here.
static MouseRect toggle_gps_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 19, 19}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = toggle_gps_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader toggle_gps_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "ToggleGPS",
        .root_slot = &toggle_gps_root,
        MARVIK_LIFECYCLE,
        .width_mm = 30,
        .click_areas = toggle_gps_mouse_rects,
        .service_handler = nullptr,
    },
};

// "ToggleDown"

static v700::StaticImageElement toggle_down_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 320, .place = {0, 0},
               .owner = &toggle_down_header.header, .draw_flags = 0x5},
};
static Element* toggle_down_root = &toggle_down_background.header;

static MouseRect toggle_down_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 19, 19}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = toggle_down_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

// Not static, because the Linkage in marvik_module.cpp takes its address, as it does for the other
// headers here.
v700::GaugeHeader toggle_down_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "ToggleDown",
        .root_slot = &toggle_down_root,
        MARVIK_LIFECYCLE,
        .width_mm = 30,
        .click_areas = toggle_down_mouse_rects,
        .service_handler = nullptr,
    },
};

// "ToggleCompass"

static v700::StaticImageElement toggle_compass_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 322, .place = {0, 0},
               .owner = &toggle_compass_header.header, .draw_flags = 0x5},
};
// The header stores the address of this pointer, while the shared lifecycle routines work on the
// root of the first Linkage entry, trim_header.
static Element* toggle_compass_root = &toggle_compass_background.header;

static MouseRect toggle_compass_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 19, 19}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = toggle_compass_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader toggle_compass_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "ToggleCompass",
        .root_slot = &toggle_compass_root,
        MARVIK_LIFECYCLE,
        .width_mm = 30,
        .click_areas = toggle_compass_mouse_rects,
        .service_handler = nullptr,
    },
};
