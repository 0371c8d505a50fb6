// "FuelSelector", "start" and "Flaps": pictures chosen or moved by the
// host's control variables. Most click areas carry a key event the host
// sends itself; only the key switch's right-hand area needs code.
#include "framework/element_builders.h"
#include "host_forwarding.h"
#include "marvik.h"

static constexpr u32 TOKEN_FUEL_SELECTOR = 307;
static constexpr u32 TOKEN_KEY_SWITCH = 132;
static constexpr u32 TOKEN_FLAPS = 330;
static constexpr u32 KEY_FUEL_UPPER_LEFT = 65957;   // 0x101A5
static constexpr u32 KEY_FUEL_UPPER_RIGHT = 65958;  // 0x101A6
static constexpr u32 KEY_FUEL_LOWER_LEFT = 65955;   // 0x101A3
static constexpr u32 KEY_SWITCH_DOWN = 65634;       // 0x10062, towards position 0
static constexpr u32 KEY_SWITCH_UP = 65635;         // 0x10063, towards position 4
static constexpr u32 KEY_STARTER = 66224;           // 0x102B0
static constexpr s32 KEY_SWITCH_BOTH = 3;

// Separate from the icon's own value_var: the click refreshes it itself.
static ModuleVar starter_var = {.token_id = TOKEN_KEY_SWITCH};

// Out-of-range values fall on a picture the icon has: 1 here, 0 below.
static f64 GAUGE_CALL fuel_selector_hook(Element* element) {
    // The icon has three pictures: 0 gives picture 0, 3 gives picture 2, and anything else, such
    // as 1, 2 or 7, gives picture 1.
    s32 position = module_var_s32(&element_record<v700::IconElement>(element)->value_var);
    if (position == 0) return 0.0;
    if (position == 3) return 2.0;
    return 1.0;
}

static f64 GAUGE_CALL starter_hook(Element* element) {
    s32 position = module_var_s32(&element_record<v700::IconElement>(element)->value_var);
    // Positions 0 to 4 are the picture numbers themselves, matching the picture_count of 5 in
    // starter_key; a position of 5 or -1 shows picture 0.
    if (position >= 0 && position <= 4) return position;
    return 0.0;
}

// The event depends on where the key stands, which a fixed key event in the click table cannot
// express. At position 2 a click sends KEY_SWITCH_UP; at position 3 it sends KEY_STARTER instead.
static s32 GAUGE_CALL starter_right_click(PixelPoint*, u32) {
    // Nothing else refreshes starter_var, so without this lookup the test below would judge an old
    // position.
    marvik_lookup_var(&starter_var);
    if (module_var_s32(&starter_var) == KEY_SWITCH_BOTH)
        marvik_trigger_key_event(KEY_STARTER, 0);
    else
        marvik_trigger_key_event(KEY_SWITCH_UP, 0);
    return 1;
}

// "FuelSelector"

static v700::IconElement fuel_selector_knob = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 290, .place = {10, 16},
               .owner = &fuel_selector_header.header, .draw_flags = 0x3},
    .value_var = {.token_id = TOKEN_FUEL_SELECTOR},
    .var_hook = nullptr,
    .selector_mode = 0,
    .selector_range = 0.0,
    .picture_count = 3,
    .element_hook = fuel_selector_hook,
};
static GAUGE_CHILDREN(fuel_selector_plate_children, &fuel_selector_knob.header);

// The plate is the root and the knob hangs below it; fuel_selector_hook picks the knob's picture
// at run time, while the plate keeps its one bitmap.
static v700::StaticImageElement fuel_selector_plate = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 288, .place = {0, 0},
               .owner = &fuel_selector_header.header, .children = fuel_selector_plate_children,
               .draw_flags = 0x1},
};
static Element* fuel_selector_root = &fuel_selector_plate.header;

// The upper left, upper right and lower left strips, 20 wide and 50 high, carry their own key
// events, so no handler runs here. The lower right has no area.
static GAUGE_CLICK_AREAS(fuel_selector_mouse_rects, 43821,
                         key_event_area({0, 0, 20, 50}, 5, KEY_FUEL_UPPER_LEFT),
                         key_event_area({80, 0, 20, 50}, 5, KEY_FUEL_UPPER_RIGHT),
                         key_event_area({0, 50, 20, 50}, 5, KEY_FUEL_LOWER_LEFT));

// Not static, because marvik.h declares it and marvik_module.cpp puts its address in the Linkage.
// With no service handler, the gauge's own code comes down to the picture hook.
v700::GaugeHeader fuel_selector_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "FuelSelector",
        .root_slot = &fuel_selector_root,
        MARVIK_LIFECYCLE,
        .width_mm = 40,
        .click_areas = fuel_selector_mouse_rects,
        .service_handler = nullptr,
    },
};

// "start"

static FailureRecord starter_key_failures[] = {
    {.failure_id = 2, .reaction = 0, .reserved = 0},
    {.failure_id = 0, .reaction = 0, .reserved = 0},
};

// The picture comes from starter_hook rather than from the raw variable, so an out-of-range switch
// value cannot ask for a picture beyond the five.
static v700::IconElement starter_key = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 354, .place = {22, 20},
               .owner = &starter_header.header, .failure_list = starter_key_failures, .draw_flags = 0x3},
    .value_var = {.token_id = TOKEN_KEY_SWITCH},
    .var_hook = nullptr,
    .selector_mode = 0,
    .selector_range = 0.0,
    .picture_count = 5,
    .element_hook = starter_hook,
};
static GAUGE_CHILDREN(starter_plate_children, &starter_key.header);

static v700::StaticImageElement starter_plate = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 352, .place = {0, 0},
               .owner = &starter_header.header, .children = starter_plate_children, .draw_flags = 0x1},
};
static Element* starter_root = &starter_plate.header;

// The two areas meet at x 40, the left one 40 wide and the right one 39. The left sends
// KEY_SWITCH_DOWN from any position and needs no code; the right goes through starter_right_click
// to choose its event.
static GAUGE_CLICK_AREAS(starter_mouse_rects, 43845,
                         key_event_area({0, 0, 40, 59}, 2, KEY_SWITCH_DOWN),
                         click_area({40, 0, 39, 59}, 1, starter_right_click));

v700::GaugeHeader starter_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "start",
        .root_slot = &starter_root,
        MARVIK_LIFECYCLE,
        .width_mm = 50,
        .click_areas = starter_mouse_rects,
        .service_handler = nullptr,
    },
};

// "Flaps": data only; the host moves the lever with the flaps variable.

static v700::SliderElement flaps_lever = {
    .header = {.kind = ELEMENT_SLIDER, .bitmap_id = 369, .place = {0, 130},
               .owner = &flaps_header.header, .draw_flags = 0x4003},
    .x_var = {.token_id = 0},
    .x_hook = nullptr,
    .x_scale = 0.0,
    .y_var = {.token_id = TOKEN_FLAPS},
    .y_hook = nullptr,
    .y_scale = -0.0054931,
};
static GAUGE_CHILDREN(flaps_slot_children, &flaps_lever.header);

// The slot stays put and the lever is its child. The lever follows its y variable alone: its x
// variable has token 0 and a scale of 0.0.
static v700::StaticImageElement flaps_slot = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 368, .place = {0, 0},
               .owner = &flaps_header.header, .children = flaps_slot_children, .draw_flags = 0x4001},
};
static Element* flaps_root = &flaps_slot.header;

// No click areas are passed here, so the gauge shows the flaps but offers no way to set them.
static GAUGE_CLICK_AREAS(flaps_mouse_rects, 40981);

v700::GaugeHeader flaps_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "Flaps",
        .root_slot = &flaps_root,
        MARVIK_LIFECYCLE,
        .width_mm = 40,
        .click_areas = flaps_mouse_rects,
        .service_handler = nullptr,
    },
};
