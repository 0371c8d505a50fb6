// A version-610 module whose code faults: in module init (built with
// CRASH_IN_INIT) or in its gauge's install routine. Its records are sound,
// so check runs that code and has to survive it.
#include "framework/host_calls.h"
#include "framework/module_exports.h"

extern GaugeHeader crashing_header;

static v610::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &crashing_header, .draw_flags = 0x1},
};
static Element* root = &background.header;

static void fault() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

static void GAUGE_CALL crashing_init(void) {
#ifdef CRASH_IN_INIT
    fault();
#endif
}
static void GAUGE_CALL crashing_install(ModuleHandle) { fault(); }
static void GAUGE_CALL nothing(void) {}
static void GAUGE_CALL nothing_phase(u32) {}

GaugeHeader crashing_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "crashing",
    .root_slot = &root,
    .on_query = nothing,
    .on_install = crashing_install,
    .on_initialize = nothing,
    .on_update = nothing,
    .on_generate = nothing_phase,
    .on_draw = nothing,
    .on_kill = nothing,
    .width_mm = 30,
};

GAUGE_MODULE_LINKAGE_WITH(crashing_init, crashing_init, &crashing_header)
