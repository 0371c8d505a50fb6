// The convention test gauge written the version-610 way, where the host
// calls a var hook from inside the gauge's own update. Built as it should
// be and with its var hook declared without GAUGE_CALL
// (CONVENTION_MISTAKE_VAR_HOOK); it reports what the version-700 one does,
// so both share one expected log.
#include "framework/element_builders.h"
#include "framework/host_calls.h"
#include "framework/module_exports.h"

#if defined(CONVENTION_MISTAKE_VAR_HOOK)
#define HOOK_CALL
#else
#define HOOK_CALL GAUGE_CALL
#endif

namespace {

// Event ids the aircraft model ignores, as in convention_gauge.cpp.
constexpr u32 UPDATE_SEEN = 0x11000;
constexpr u32 HOOK_SEEN = 0x11001;
constexpr u32 CLICK_SEEN = 0x11002;

u32 updates = 0;
u32 hook_calls = 0;
u32 clicks = 0;

extern GaugeHeader convention_header;

f64 HOOK_CALL convention_var_hook(ModuleVar*) {
    host_trigger_key_event(HOOK_SEEN, ++hook_calls);
    return 0.0;
}

s32 GAUGE_CALL convention_click(PixelPoint*, u32) {
    host_trigger_key_event(CLICK_SEEN, ++clicks);
    return 0;
}

v610::IconElement icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 4097, .owner = &convention_header},
    .var_hook = reinterpret_cast<VarHook>(convention_var_hook),
    .picture_count = 1,
};
GAUGE_CHILDREN(children, &icon.header);
v610::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &convention_header, .children = children},
};
Element* root = &background.header;

GAUGE_CLICK_AREAS(click_areas, 0, click_area({0, 0, 40, 40}, 5, convention_click));

void GAUGE_CALL query(void) { host_element_list_query(root); }
void GAUGE_CALL install(ModuleHandle instance) {
    host_element_list_install(root, instance);
    host_mouse_list_install(click_areas, &convention_header, &background.host_picture->size);
    host_mouse_list_register(click_areas, &convention_header);
}
void GAUGE_CALL initialize(void) { host_element_list_initialize(root); }
void GAUGE_CALL update(void) {
    host_trigger_key_event(UPDATE_SEEN, ++updates);
    host_element_list_update(root);
}
void GAUGE_CALL generate(u32 phase) { host_element_list_generate(root, phase); }
void GAUGE_CALL draw(void) { host_element_list_plot(root); }
void GAUGE_CALL kill(void) {
    host_mouse_list_unregister(click_areas, &convention_header);
    host_element_list_kill(root);
}

GaugeHeader convention_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "convention",
    .root_slot = &root,
    .on_query = query,
    .on_install = install,
    .on_initialize = initialize,
    .on_update = update,
    .on_generate = generate,
    .on_draw = draw,
    .on_kill = kill,
    .width_mm = 10,
};

}  // namespace

GAUGE_MODULE_LINKAGE(&convention_header)
