// One small gauge and, chosen by a definition, one of the mistakes a new
// gauge author makes (broken_modules.table names each with what check and
// run say of it). Without a mistake it is a sound version-700 gauge of a
// background, an icon and one click area.
#include "framework/element_builders.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

#if defined(BROKEN_NO_CLICK_AREAS_610) || defined(BROKEN_MOUSE_BEFORE_INSTALL) || defined(BROKEN_BOUND_VAR_OUTSIDE) || \
    defined(BROKEN_TWO_610_SIZES)
#define BROKEN_610 1
#endif

#include <cstdint>

// A mistake may leave some of the sound gauge's pieces unused.
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"

static constexpr u32 BACKGROUND = 4096;
#if defined(BROKEN_MISSING_BITMAP)
static constexpr u32 ICON = 500;   // the manifest has 4100 and 4101
#else
static constexpr u32 ICON = 4100;
#endif

static s32 GAUGE_CALL pressed(PixelPoint*, u32) {
    host_trigger_key_event(0x102C0, 0);
    return 0;
}

#if defined(BROKEN_CRASH_IN_UPDATE) || defined(BROKEN_NATIVE_EXITS_IN_FAULT_HANDLER)
static f64 GAUGE_CALL icon_value(Element*) {
    volatile int* nowhere = nullptr;
    return *nowhere;
}
#elif defined(BROKEN_EXITS_AT_ONCE_IN_UPDATE)
#include <cstdlib>
#if !defined(_WIN32)
#include <unistd.h>
#endif
static f64 GAUGE_CALL icon_value(Element*) { _exit(0); }
#else
static f64 GAUGE_CALL icon_value(Element*) { return 0.0; }
#endif

// Module code that prints, or ends the process, in module init or in a
// fault handler of its own.
#if defined(BROKEN_PRINTS_FAKE_REPORT) || defined(BROKEN_EXITS_IN_INIT) || defined(BROKEN_NATIVE_EXITS_IN_FAULT_HANDLER)
#include <cstdio>
#include <cstdlib>
#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
static void leave_at_fault(int) { _exit(0); }
#endif
static void GAUGE_CALL broken_init(void) {
#if defined(BROKEN_PRINTS_FAKE_REPORT)
    std::printf("fakeout: ok\n");
    std::fflush(stdout);
#elif defined(BROKEN_EXITS_IN_INIT)
    std::exit(0);
#elif !defined(_WIN32)
    signal(SIGSEGV, leave_at_fault);
#endif
}
#define BROKEN_INIT broken_init
#else
#define BROKEN_INIT module_init_noop
#endif

#if defined(BROKEN_KEY_EVENT_TYPO)
static constexpr u32 TAXI_LIGHTS = 0x102C1;   // 0x102C0 meant
#endif

#if defined(BROKEN_610)
// ---- version 610: the routines forward and attach the click areas themselves

extern GaugeHeader broken_header;
static f64 GAUGE_CALL icon_var_value(ModuleVar*) { return 0.0; }
static v610::IconElement icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = ICON, .place = {4, 4}, .owner = &broken_header, .draw_flags = 0x3},
    .var_hook = icon_var_value,
    .picture_count = 2,
};
static GAUGE_CHILDREN(background_children, &icon.header);
static v610::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = BACKGROUND, .owner = &broken_header,
               .children = background_children, .draw_flags = 0x1},
};
static Element* root = &background.header;
static GAUGE_CLICK_AREAS(areas, 0, click_area({0, 0, 40, 40}, 5, pressed));
static ModuleVar light = {.token_id = 0x3C};

static void GAUGE_CALL query(void) { host_element_list_query(root); }
static void GAUGE_CALL install(ModuleHandle instance) {
#if defined(BROKEN_MOUSE_BEFORE_INSTALL)
    // The background's size exists only once the tree is installed.
    host_mouse_list_install(areas, &broken_header, &background.host_picture->size);
    host_element_list_install(root, instance);
#else
    host_element_list_install(root, instance);
#endif
#if defined(BROKEN_BOUND_VAR_OUTSIDE)
    ModuleVar on_the_stack = {.token_id = 0x3C};
    host_initialize_var(&on_the_stack);
#else
    host_initialize_var(&light);
#endif
#if !defined(BROKEN_NO_CLICK_AREAS_610)
#if !defined(BROKEN_MOUSE_BEFORE_INSTALL)
    host_mouse_list_install(areas, &broken_header, &background.host_picture->size);
#endif
    host_mouse_list_register(areas, &broken_header);
#endif
}
static void GAUGE_CALL initialize(void) { host_element_list_initialize(root); }
static void GAUGE_CALL update(void) { host_element_list_update(root); }
static void GAUGE_CALL generate(u32 phase) { host_element_list_generate(root, phase); }
static void GAUGE_CALL draw(void) { host_element_list_plot(root); }
static void GAUGE_CALL kill(void) {
#if !defined(BROKEN_NO_CLICK_AREAS_610)
    host_mouse_list_unregister(areas, &broken_header);
#endif
    host_element_list_kill(root);
}

GaugeHeader broken_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "broken",
    .root_slot = &root,
    .on_query = query,
    .on_install = install,
    .on_initialize = initialize,
    .on_update = update,
    .on_generate = generate,
    .on_draw = draw,
    .on_kill = kill,
    .width_mm = 30,
};

#if defined(BROKEN_TWO_610_SIZES)
// No mistake: a second gauge, half the first's size, listed after it.
// Each gauge's click areas lie on its own background.
extern GaugeHeader small_header;
static v610::StaticImageElement small_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4100, .owner = &small_header, .draw_flags = 0x1},
};
static Element* small_root = &small_background.header;
static GAUGE_CLICK_AREAS(small_areas, 0, click_area({0, 0, 20, 20}, 5, pressed));
static void GAUGE_CALL small_query(void) { host_element_list_query(small_root); }
static void GAUGE_CALL small_install(ModuleHandle instance) {
    host_element_list_install(small_root, instance);
    host_mouse_list_install(small_areas, &small_header, &small_background.host_picture->size);
    host_mouse_list_register(small_areas, &small_header);
}
static void GAUGE_CALL small_initialize(void) { host_element_list_initialize(small_root); }
static void GAUGE_CALL small_update(void) { host_element_list_update(small_root); }
static void GAUGE_CALL small_generate(u32 phase) { host_element_list_generate(small_root, phase); }
static void GAUGE_CALL small_draw(void) { host_element_list_plot(small_root); }
static void GAUGE_CALL small_kill(void) {
    host_mouse_list_unregister(small_areas, &small_header);
    host_element_list_kill(small_root);
}
GaugeHeader small_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "small",
    .root_slot = &small_root,
    .on_query = small_query,
    .on_install = small_install,
    .on_initialize = small_initialize,
    .on_update = small_update,
    .on_generate = small_generate,
    .on_draw = small_draw,
    .on_kill = small_kill,
    .width_mm = 15,
};
GAUGE_MODULE_LINKAGE(&broken_header, &small_header)
#else
GAUGE_MODULE_LINKAGE(&broken_header)
#endif

#else
// ---- version 700: the host drives the tree and the click areas named in the header

extern v700::GaugeHeader broken_header;
#define OWNER (&broken_header.header)

#if defined(BROKEN_RECORDS_610_AS_700)
// Written from a version-610 gauge: its records, under a version-700 header.
extern GaugeHeader broken_610_header;
#undef OWNER
#define OWNER (&broken_610_header)
static f64 GAUGE_CALL icon_var_value(ModuleVar*) { return 0.0; }
// Laid out one after the other, as a compiler may place them.
static struct {
    v610::IconElement icon;
    Element* children[2];
} records = {
    .icon = {.header = {.kind = ELEMENT_ICON, .bitmap_id = ICON, .place = {4, 4}, .owner = OWNER, .draw_flags = 0x3},
             .var_hook = icon_var_value,
             .picture_count = 2},
    .children = {&records.icon.header, nullptr},
};
#define BACKGROUND_CHILDREN records.children
#elif defined(BROKEN_ICON_610_IN_700)
// The icon copied from a version-610 gauge, its hook and all, wherever
// the compiler puts it: a version-700 host reads past its end for its
// element_hook.
static f64 GAUGE_CALL icon_var_value(ModuleVar*) { return 0.0; }
static v610::IconElement icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = ICON, .place = {4, 4}, .owner = OWNER, .draw_flags = 0x3},
    .var_hook = icon_var_value,
    .picture_count = 2,
};
#else
static v700::IconElement icon = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = ICON, .place = {4, 4}, .owner = OWNER,
               .draw_flags = 0x3},
    .picture_count = 2,
    .element_hook = icon_value,
};
#endif

#if defined(BROKEN_CHILDREN_UNENDED)
// The list's null end left out, and the click areas right after it.
static struct {
    Element* children[1];
    MouseRect areas[4];
} records = {
    .children = {&icon.header},
    .areas = {click_group_start(0), click_area({0, 0, 40, 40}, 5, pressed), click_group_end(), click_list_end()},
};
#define BACKGROUND_CHILDREN records.children
#define AREAS records.areas
#elif defined(BROKEN_CLICK_LIST_UNENDED)
// The end of list left out, and the children list right after it.
static struct {
    MouseRect areas[3];
    Element* children[2];
} records = {
    .areas = {click_group_start(0), click_area({0, 0, 40, 40}, 5, pressed), click_group_end()},
    .children = {&icon.header, nullptr},
};
#define BACKGROUND_CHILDREN records.children
#define AREAS records.areas
#elif defined(BROKEN_CLICK_LIST_UNENDED_INTO_A_GAP)
// The end of list left out, and the children list after a gap of zeros
// such as the compiler leaves between two variables: the list's next
// entry reads as an end of list whose last bytes are the children list's.
static struct {
    MouseRect areas[3];
    char gap[sizeof(MouseRect) - 2 * sizeof(void*)];
    Element* children[2];
} records = {
    .areas = {click_group_start(0), click_area({0, 0, 40, 40}, 5, pressed), click_group_end()},
    .gap = {},
    .children = {&icon.header, nullptr},
};
static_assert(offsetof(decltype(records), children) == 3 * sizeof(MouseRect) + sizeof records.gap);
#define BACKGROUND_CHILDREN records.children
#define AREAS records.areas
#elif defined(BROKEN_STRING_OVERFLOW) || defined(BROKEN_CHAR_CAPACITY_HUGE)
// A readout beside the icon: its hook writes a character more than its
// capacity, or its capacity is far more than a box can show.
#if defined(BROKEN_STRING_OVERFLOW)
static constexpr u32 CAPACITY = 4;
#else
static constexpr u32 CAPACITY = 100000000;
#endif
static f64 GAUGE_CALL readout_text(Element* element) {
    char* text = element_record<v700::StringElement>(element)->text_buffer;
    for (u32 i = 0; i <= CAPACITY && i < 8; ++i) text[i] = '8';
    text[CAPACITY < 8 ? CAPACITY + 1 : 8] = '\0';
    return 0.0;
}
static constinit v700::StringElement readout = [] {
    v700::StringElement string = digit_string(OWNER, {4, 4}, nullptr, readout_text, 0);
    string.char_capacity = CAPACITY;
    return string;
}();
static GAUGE_CHILDREN(background_children, &icon.header, &readout.header);
#define BACKGROUND_CHILDREN background_children
#elif !defined(BACKGROUND_CHILDREN)
static GAUGE_CHILDREN(background_children, &icon.header);
#define BACKGROUND_CHILDREN background_children
#endif

#if !defined(AREAS) && !defined(BROKEN_NO_CLICK_AREAS_700)
#if defined(BROKEN_KEY_EVENT_TYPO)
static GAUGE_CLICK_AREAS(areas, 0, key_event_area({0, 0, 40, 40}, 5, TAXI_LIGHTS));
#elif defined(BROKEN_CLICK_AREA_WIDER_THAN_GAUGE)
// The area of a wider picture than this 40-pixel background.
static GAUGE_CLICK_AREAS(areas, 0, click_area({0, 0, 40, 40}, 5, pressed), click_area({30, 0, 20, 40}, 5, pressed));
#else
static GAUGE_CLICK_AREAS(areas, 0, click_area({0, 0, 40, 40}, 5, pressed));
#endif
#define AREAS areas
#endif
#if !defined(AREAS)
#define AREAS nullptr
#endif

static v700::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = BACKGROUND,
#if defined(BROKEN_LAST_PLACE_SET)
               .last_place = {4, 4},
#endif
               .owner = OWNER, .children = BACKGROUND_CHILDREN, .draw_flags = 0x1},
};
static Element* root = &background.header;

#if defined(BROKEN_ELEMENT_700_AT_610_SIZE)
// A second root whose version-700 record would run past the end of the
// module's writable data, where a version-610 one still fits.
// The linker's end of the module's data, its own (not the program's).
#if defined(_WIN32)
extern "C" char _bss_end__[];   // __bss_end__: the end of .bss, the last writable section
#define DATA_END _bss_end__
#else
extern "C" __attribute__((visibility("hidden"))) char _end[];
#define DATA_END _end
#endif
// Zeros there (a static image of bitmap 0), whatever else the module holds.
[[gnu::used]] static char zeros[sizeof(v700::StaticImageElement)];
static Element* short_root = reinterpret_cast<Element*>(DATA_END - sizeof(v610::StaticImageElement));
#define ROOT_SLOT &short_root
#else
#define ROOT_SLOT &root
#endif

#if defined(BROKEN_RECORDS_610_AS_700)
GaugeHeader broken_610_header = {
    .format_version = GAUGE_VERSION_700,
    .title = "broken",
    .root_slot = ROOT_SLOT,
    GAUGE_LIFECYCLE_700,
    .width_mm = 30,
};
v700::GaugeHeader broken_header = {};
GAUGE_MODULE_LINKAGE_WITH(BROKEN_INIT, module_init_noop, &broken_610_header)
#else
v700::GaugeHeader broken_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "broken",
        .root_slot = ROOT_SLOT,
        GAUGE_LIFECYCLE_700,
        .width_mm = 30,
        .click_areas = AREAS,
    },
};
GAUGE_MODULE_LINKAGE_WITH(BROKEN_INIT, module_init_noop, &broken_header.header)
#endif

#endif

#if defined(BROKEN_STATIC_CONSTRUCTOR)
// Needs code run at load: nothing runs it in the simulator.
static int computed_at_load = static_cast<int>(reinterpret_cast<std::uintptr_t>(&root) % 7);
int broken_computed() { return computed_at_load; }
#endif

