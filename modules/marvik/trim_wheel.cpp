// "TrimVmove": the elevator trim wheel. The wheel picture turns one step
// each time the trim value changes; a small indicator slides with it.
#include "host_forwarding.h"
#include "marvik.h"

// Read along two paths: through trim_var for the wheel's turning, and through the indicator's own
// y_var for its slide.
static constexpr u32 TOKEN_TRIM = 783;
static constexpr u32 KEY_TRIM_UPPER = 65607;  // 0x10047
static constexpr u32 KEY_TRIM_LOWER = 65615;  // 0x1004F
// Must equal trim_wheel's picture_count of 4; the frames run from 0 to 3.
static constexpr s8 WHEEL_FRAMES = 4;

// Shared by every placed "TrimVmove": two wheels refreshed in one cycle
// turn once between them.
static ModuleVar trim_var = {.token_id = TOKEN_TRIM};
// The value the last call saw, kept so that the direction of a change can be told. It means
// nothing until trim_seen is 1.
static f64 trim_previous_value = 0.0;
static s8 trim_wheel_frame = 0;
static u8 trim_seen = 0;

// A falling value turns the wheel forwards, a rising one backwards, one
// picture per changed call however far the value moved.
static f64 GAUGE_CALL trim_wheel_hook(Element*) {
    // The wheel's own value_var has token 0, so the trim is looked up here rather than taken from
    // the element.
    marvik_lookup_var(&trim_var);
    f64 value = module_var_f64(&trim_var);
    // The first call has nothing to compare with. It stores the value and shows picture 0, so a
    // trim already set at the start does not count as a turn.
    if (trim_seen == 0) {
        trim_previous_value = value;
        trim_seen = 1;
        return 0.0;
    }
    // At frame 3, a fall from 0.10 to 0.05 makes 4, which wraps to 0.
    if (value < trim_previous_value) {
        trim_wheel_frame += 1;
        if (trim_wheel_frame == WHEEL_FRAMES) trim_wheel_frame = 0;
    } else if (value > trim_previous_value) {
        // The frame is signed so that 0 minus 1 gives -1, which wraps to 3. An unchanged value
        // enters neither branch and keeps the frame.
        trim_wheel_frame -= 1;
        if (trim_wheel_frame == -1) trim_wheel_frame = WHEEL_FRAMES - 1;
    }
    trim_previous_value = value;
    return trim_wheel_frame;
}

// Holding the button repeats the event, as the mask in trim_mouse_rects includes
// MOUSE_LEFT_REPEAT. The wheel is not turned here: it follows once the trim value itself has
// changed.
static s32 GAUGE_CALL trim_upper_click(PixelPoint*, u32) {
    marvik_trigger_key_event(KEY_TRIM_UPPER, 0);
    return 0;
}

static s32 GAUGE_CALL trim_lower_click(PixelPoint*, u32) {
    marvik_trigger_key_event(KEY_TRIM_LOWER, 0);
    return 0;
}

static v700::SliderElement trim_indicator = {
    .header = {.kind = ELEMENT_SLIDER, .bitmap_id = 263, .place = {39, 60},
               .owner = &trim_header.header, .draw_flags = 0x3},
    .x_var = {.token_id = 0},
    .x_hook = nullptr,
    .x_scale = 0.0,
    .y_var = {.token_id = TOKEN_TRIM},
    .y_hook = nullptr,
    .y_scale = 130.0,
};
static Element* trim_wheel_children[] = {&trim_indicator.header, nullptr};

static v700::IconElement trim_wheel = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 257, .place = {0, 0},
               .owner = &trim_header.header, .children = trim_wheel_children, .draw_flags = 0x1},
    .value_var = {.token_id = 0},
    .var_hook = nullptr,
    .selector_mode = 0,
    .selector_range = 0.0,
    .picture_count = 4,
    .element_hook = trim_wheel_hook,
};
static Element* trim_housing_children[] = {&trim_wheel.header, nullptr};

static v700::StaticImageElement trim_housing = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 256, .place = {0, 0},
               .owner = &trim_header.header, .children = trim_housing_children, .draw_flags = 0x1},
};
static Element* trim_root = &trim_housing.header;

static MouseRect trim_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 41006},
    {.entry_type = MOUSE_CLICK_AREA, .area = {30, 0, 20, 60}, .pointer_shape = 1,
     .event_mask = MOUSE_LEFT_PRESS | MOUSE_LEFT_REPEAT, .key_event = 0, .on_click = trim_upper_click},
    {.entry_type = MOUSE_CLICK_AREA, .area = {30, 61, 20, 60}, .pointer_shape = 2,
     .event_mask = MOUSE_LEFT_PRESS | MOUSE_LEFT_REPEAT, .key_event = 0, .on_click = trim_lower_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader trim_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "TrimVmove",
        .root_slot = &trim_root,
        MARVIK_LIFECYCLE,
        .width_mm = 20,
        .click_areas = trim_mouse_rects,
        .service_handler = nullptr,
    },
};
