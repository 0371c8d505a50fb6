// A version-610 module: the beacon switch "BeaconSwitch", the same kind of
// rocker as "TaxiSwitch" written the older way. A version-610 module has
// one gauge, and the gauge's seven routines do what the host does itself
// for version 700: each forwards to the host operation of its stage, and
// install also binds the gauge's variable and attaches its click areas.
#include "framework/element_builders.h"
#include "framework/host_calls.h"
#include "framework/module_exports.h"

static constexpr u32 BEACON_TOKEN = 368;              // f64: 0 off, 1 on
static constexpr u32 TOGGLE_BEACON_EVENT = 0x102BF;

// A version-610 icon's further pictures follow its bitmap_id in steps of 3.
static constexpr u32 PLATE_BITMAP = 2000;
static constexpr u32 SWITCH_OFF_BITMAP = 2001;        // picture 0; picture 1 is 2004

extern GaugeHeader beacon_switch_header;

// Bound at install: the host refreshes it before each hook call.
static ModuleVar beacon = {.token_id = BEACON_TOKEN};

// A version-610 hook takes the element's own source variable (here none:
// the gauge reads its bound one) and returns the picture index.
static f64 GAUGE_CALL switch_picture(ModuleVar*) {
    host_lookup_var(&beacon);
    return module_var_f64(&beacon) == 1.0 ? 1.0 : 0.0;
}

static s32 GAUGE_CALL switch_clicked(PixelPoint*, u32) {
    host_trigger_key_event(TOGGLE_BEACON_EVENT, 0);
    return 0;
}

static v610::IconElement switch_icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = SWITCH_OFF_BITMAP, .owner = &beacon_switch_header, .draw_flags = 0x3},
    .var_hook = switch_picture,
    .picture_count = 2,
};
// The list's null end comes with the macro.
static GAUGE_CHILDREN(plate_children, &switch_icon.header);
static v610::StaticImageElement plate = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = PLATE_BITMAP, .owner = &beacon_switch_header,
               .children = plate_children, .draw_flags = 0x1},
};
static Element* root = &plate.header;

// Group start, the area, group end and end of list.
static GAUGE_CLICK_AREAS(click_areas, 0, click_area({0, 0, 33, 56}, 5, switch_clicked));

static void GAUGE_CALL query(void) { host_element_list_query(root); }

// The tree first: the background's size the click areas are attached with
// exists only once it is installed.
static void GAUGE_CALL install(ModuleHandle instance) {
    host_element_list_install(root, instance);
    host_initialize_var(&beacon);
    host_mouse_list_install(click_areas, &beacon_switch_header, &plate.host_picture->size);
    host_mouse_list_register(click_areas, &beacon_switch_header);
}

static void GAUGE_CALL initialize(void) { host_element_list_initialize(root); }
static void GAUGE_CALL update(void) { host_element_list_update(root); }
static void GAUGE_CALL generate(u32 phase) { host_element_list_generate(root, phase); }
static void GAUGE_CALL draw(void) { host_element_list_plot(root); }

// The click areas go first, then the tree.
static void GAUGE_CALL kill(void) {
    host_mouse_list_unregister(click_areas, &beacon_switch_header);
    host_element_list_kill(root);
}

GaugeHeader beacon_switch_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "BeaconSwitch",
    .root_slot = &root,
    .on_query = query,
    .on_install = install,
    .on_initialize = initialize,
    .on_update = update,
    .on_generate = generate,
    .on_draw = draw,
    .on_kill = kill,
    .width_mm = 20,
};

GAUGE_MODULE_LINKAGE(&beacon_switch_header)
