// A test module built once as it should be and once for each routine of its
// that can be declared without the host's calling convention
// (CONVENTION_MISTAKE_SERVICE, _HOOK, _CLICK): that routine then uses the
// compiler's default, and a cast silences the compiler. Natively (x86-64)
// every build is one program; on 32-bit Windows the mistaken routine leaves
// the host's stack as many bytes off as its arguments took after every
// call, which a run of the real DLL must name.
//
// CONVENTION_HELPER declares the hook and the click handler without
// GAUGE_CALL too but names them through framework/gauge_callbacks.h: the
// module must run as the right one. CONVENTION_CAST_TRAP names the click
// handler through click_area and a cast, which on Windows is a static
// constructor its link refuses.
#include "framework/element_builders.h"
#include "framework/gauge_callbacks.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

#if defined(CONVENTION_MISTAKE_SERVICE)
#define SERVICE_CALL
#else
#define SERVICE_CALL GAUGE_CALL
#endif
#if defined(CONVENTION_MISTAKE_HOOK) || defined(CONVENTION_HELPER)
#define HOOK_CALL
#else
#define HOOK_CALL GAUGE_CALL
#endif
#if defined(CONVENTION_MISTAKE_CLICK) || defined(CONVENTION_HELPER) || defined(CONVENTION_CAST_TRAP)
#define CLICK_CALL
#else
#define CLICK_CALL GAUGE_CALL
#endif

namespace {

// Event ids the aircraft model ignores.
constexpr u32 UPDATE_SEEN = 0x11000;
constexpr u32 HOOK_SEEN = 0x11001;
constexpr u32 CLICK_SEEN = 0x11002;

u32 updates = 0;
u32 hook_calls = 0;
u32 clicks = 0;

extern v700::GaugeHeader convention_header;

// Each call is reported with its count, so a run shows every one.
void SERVICE_CALL convention_service(GaugeHeader*, s32 code, HostWord) {
    if (code == 6) host_trigger_key_event(UPDATE_SEEN, ++updates);
}

f64 HOOK_CALL convention_icon_hook(Element*) {
    host_trigger_key_event(HOOK_SEEN, ++hook_calls);
    return 0.0;
}

s32 CLICK_CALL convention_click(PixelPoint*, u32) {
    host_trigger_key_event(CLICK_SEEN, ++clicks);
    return 0;
}

v700::IconElement icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 4097, .owner = &convention_header.header},
    .selector_mode = 1,
    .selector_range = 1.0,
    .picture_count = 1,
#if defined(CONVENTION_HELPER)
    .element_hook = as_element_hook<convention_icon_hook>,
#else
    .element_hook = reinterpret_cast<ElementHook>(convention_icon_hook),
#endif
};

Element* children[] = {&icon.header, nullptr};

v700::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &convention_header.header,
               .children = children},
};

Element* convention_root = &background.header;

#if defined(CONVENTION_HELPER)
GAUGE_CLICK_AREAS(click_areas, 0, click_area({0, 0, 40, 40}, 5, as_click_handler<convention_click>));
#elif defined(CONVENTION_CAST_TRAP)
GAUGE_CLICK_AREAS(click_areas, 0, click_area({0, 0, 40, 40}, 5, reinterpret_cast<ClickHandler>(convention_click)));
#else
MouseRect click_areas[] = {
    click_group_start(0),
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 40, 40}, .pointer_shape = 5, .event_mask = MOUSE_LEFT_PRESS,
     .key_event = 0, .on_click = reinterpret_cast<ClickHandler>(convention_click)},
    click_group_end(),
    click_list_end(),
};
#endif

v700::GaugeHeader convention_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "convention",
        .root_slot = &convention_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 10,
        .click_areas = click_areas,
        .service_handler = reinterpret_cast<GaugeServiceHandler>(convention_service),
    },
};

}  // namespace

GAUGE_MODULE_LINKAGE(&convention_header.header)
