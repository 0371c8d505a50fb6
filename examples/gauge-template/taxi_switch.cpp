// A one-gauge module: the taxi-light switch "TaxiSwitch". Its background
// is a plate, over it an icon of two pictures (off, on) that shows what the
// aircraft's taxi lights (token 369) are; one click area sends the event
// that toggles them (0x102C0). A version-700 gauge: the host installs,
// refreshes, draws and kills the tree and the click areas named in the
// header, so the gauge has no routines of its own but its hook and handler.
#include "framework/host_calls.h"
#include "framework/host_values.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

static constexpr u32 TAXI_LIGHTS_TOKEN = 369;         // f64: 0 off, 1 on
static constexpr u32 TOGGLE_TAXI_LIGHTS_EVENT = 0x102C0;

// Bitmap ids of the manifest (taxi_switch.res). A version-700 icon's
// further pictures follow its bitmap_id in steps of 1.
static constexpr u32 PLATE_BITMAP = 1000;
static constexpr u32 SWITCH_OFF_BITMAP = 1001;        // picture 0; picture 1 is 1002

extern v700::GaugeHeader taxi_switch_header;

// The icon's value is the picture index: the host reads token 369 into
// value_var before each call, and the switch shows on only at exactly 1.
static f64 GAUGE_CALL switch_picture(Element* element) {
    auto* icon = element_record<v700::IconElement>(element);
    return module_var_f64(&icon->value_var) == 1.0 ? 1.0 : 0.0;
}

static s32 GAUGE_CALL switch_clicked(PixelPoint*, u32) {
    host_trigger_key_event(TOGGLE_TAXI_LIGHTS_EVENT, 0);
    return 0;
}

static v700::IconElement switch_icon = {
    .header = {
        .kind = ELEMENT_ICON,
        .bitmap_id = SWITCH_OFF_BITMAP,
        .place = {0, 0},
        .owner = &taxi_switch_header.header,
        .draw_flags = 0x3,                // transparent black, drawn afresh
    },
    .value_var = {.token_id = TAXI_LIGHTS_TOKEN},
    .picture_count = 2,
    .element_hook = switch_picture,
};

static Element* plate_children[] = {&switch_icon.header, nullptr};

static v700::StaticImageElement plate = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = PLATE_BITMAP,
        .place = {0, 0},
        .owner = &taxi_switch_header.header,
        .children = plate_children,
        .draw_flags = 0x1,
    },
};

static Element* root = &plate.header;

// Group start (with the help text id), the click areas, group end, end.
// Areas are in the bitmaps' pixels; the host scales them with the gauge.
static MouseRect click_areas[] = {
    {.entry_type = MOUSE_GROUP_START, .pointer_shape = -1, .help_text_id = 0},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 33, 56}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .on_click = switch_clicked},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader taxi_switch_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "TaxiSwitch",
        .root_slot = &root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 20,
        .click_areas = click_areas,
        .service_handler = nullptr,
    },
};

GAUGE_MODULE_LINKAGE(&taxi_switch_header.header)
