// A two-position panel switch, version 610: a background, one two-picture
// icon, one click area. The row of switch_instances.h gives the rest.
#include <cstring>

#include "framework/element_builders.h"
#include "framework/host_calls.h"
#include "framework/module_exports.h"
#include "platform/wave_playback.h"
#include "switch_instances.h"

#ifndef SWITCH_INSTANCE
#error "SWITCH_INSTANCE names the row of switch_instances.h this module is built from"
#endif

// Builds one gauge module from a single table row. The host enters through the callbacks in
// switch_header, and these pass the element tree at switch_root, or the click area, to the host's
// list services. switch_hook supplies the icon's value, while switch_click answers the mouse. The
// two share switch_var, or for the primer row a pushed flag that the click sets and the hook
// clears.
static constexpr const SwitchInstance& row = switch_instances[SWITCH_INSTANCE];

static constexpr u32 BACKGROUND_BITMAP = 4096;
static constexpr u32 SWITCH_BITMAP = 8192;    // picture 1 is 8195
static constexpr u32 CLICK_FLAGS = PLAY_WAVE_RESOURCE | PLAY_WAVE_MEMORY | PLAY_WAVE_ASYNC;
static constexpr s32 PRIMER_PUSH_CYCLES = 18;

// Module state.
static ModuleHandle instance_handle = nullptr;
static s32 primer_pushed = 0;
// Hook calls counted since the push; back at 0 whenever the primer pops out.
static s32 primer_cycles = 0;

static ModuleVar switch_var = {.token_id = row.token_id};

static f64 GAUGE_CALL switch_hook(ModuleVar*);
static s32 GAUGE_CALL switch_click(PixelPoint*, u32);

// Declared ahead of its definition because the elements point to it as owner while it points back
// to them through switch_root.
extern GaugeHeader switch_header;

static v610::IconElement switch_icon = {
    .header = {
        .kind = ELEMENT_ICON,
        .bitmap_id = SWITCH_BITMAP,
        .place = {0, 0},
        .owner = &switch_header,
        .draw_flags = row.switch_draw_flags,
    },
    .value_var = {.token_id = 0},
    .var_hook = switch_hook,
    .selector_mode = 0,
    .selector_range = 0.0,
    .picture_count = 2,
};

static GAUGE_CHILDREN(background_children, &switch_icon.header);

static v610::StaticImageElement switch_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = BACKGROUND_BITMAP,
        .place = {0, 0},
        .owner = &switch_header,
        .children = background_children,
        .draw_flags = row.background_draw_flags,
    },
};

static Element* switch_root = &switch_background.header;

// The area can be smaller than the bitmap: the carb heat row is 58 high but takes clicks only in
// the top 54.
static GAUGE_CLICK_AREAS(switch_mouse_rects, 0, click_area({0, 0, row.area_width, row.area_height}, 5, switch_click));

static void GAUGE_CALL switch_query(void) { host_element_list_query(switch_root); }

static void GAUGE_CALL switch_install(ModuleHandle module_instance) {
    // Comes before the mouse calls, which dereference host_picture, a pointer the initializer
    // above leaves null.
    host_element_list_install(switch_root, module_instance);
    if (row.clicks) instance_handle = module_instance;
    // The primer row has token 0, so there is no variable to set up.
    if (row.token_id != 0) host_initialize_var(&switch_var);
    host_mouse_list_install(switch_mouse_rects, &switch_header, &switch_background.host_picture->size);
    host_mouse_list_register(switch_mouse_rects, &switch_header);
}

static void GAUGE_CALL switch_initialize(void) { host_element_list_initialize(switch_root); }
static void GAUGE_CALL switch_update(void) { host_element_list_update(switch_root); }
static void GAUGE_CALL switch_generate(u32 phase) { host_element_list_generate(switch_root, phase); }
static void GAUGE_CALL switch_draw(void) { host_element_list_plot(switch_root); }

static void GAUGE_CALL switch_kill(void) {
    host_mouse_list_unregister(switch_mouse_rects, &switch_header);
    host_element_list_kill(switch_root);
}

// Only an exact 1.0 (high word 0x3FF00000, low word 0) shows picture 1.
static bool reads_exactly_one(const ModuleVar* var) {
    static constexpr f64 one = 1.0;
    return std::memcmp(var->current, &one, sizeof one) == 0;
}

static f64 primer_hook(void) {
    if (primer_pushed == 1) {
        primer_cycles += 1;
        // The test is "greater than", so calls 1 to 18 after a push return 1, and the 19th resets
        // both values and returns 0.
        if (primer_cycles > PRIMER_PUSH_CYCLES) {
            primer_cycles = 0;
            primer_pushed = 0;
        }
    }
    return primer_pushed;
}

static f64 GAUGE_CALL switch_hook(ModuleVar*) {
    // Returns before the lookup, since this row's switch_var names no variable.
    if (row.action == SwitchAction::primer) return primer_hook();
    host_lookup_var(&switch_var);
    return reads_exactly_one(&switch_var) ? 1.0 : 0.0;
}

// Decides on the value the last hook call (or the install) left in
// switch_var; the click does not refresh it.
static s32 GAUGE_CALL switch_click(PixelPoint*, u32) {
    if (row.action == SwitchAction::primer) {
        // A click while already pushed leaves primer_cycles alone, so it does not prolong the
        // push.
        if (primer_pushed != 1) primer_pushed = 1;
        return 0;
    }
    if (row.clicks) platform_play_module_wave("Click2", instance_handle, CLICK_FLAGS);
    u32 key_event = row.key_event;
    // Any nonzero value counts as on here, unlike the icon's exact test: 0.5 sends 0x1020C while
    // picture 0 shows.
    if (row.action == SwitchAction::landing_light && module_var_f64(&switch_var) != 0.0)
        key_event = row.key_event_when_on;
    host_trigger_key_event(key_event, 0);
    return 0;
}

// click_areas stays null because switch_install hands the areas to the host itself.
GaugeHeader switch_header = {
    .format_version = GAUGE_VERSION_610,
    .title = row.title,
    .root_slot = &switch_root,
    .on_query = switch_query,
    .on_install = switch_install,
    .on_initialize = switch_initialize,
    .on_update = switch_update,
    .on_generate = switch_generate,
    .on_draw = switch_draw,
    .on_kill = switch_kill,
    .width_mm = row.width_mm,
    .click_areas = nullptr,
    .service_handler = nullptr,
};

GAUGE_MODULE_LINKAGE(&switch_header)
