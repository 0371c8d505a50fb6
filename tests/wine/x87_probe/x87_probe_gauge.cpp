// A test module that reports the x87 precision control its code runs
// under, at every update, as an event carrying the precision in bits (24,
// 53 or 64; 0 for the reserved setting):
//   "probe"     event 0x11001, called as the host calls it: the host's
//               setting reaches module code and stays there while modules load;
//   "exact"     event 0x11002, its handler named through exact_f64: always 53,
//               and the caller's control word as it was afterwards;
//   "careless"  event 0x11003, then leaves the control word at 53 bits and
//               round to nearest, as a routine that forgets to restore it
//               would, for the host to catch.
#include "framework/exact_f64.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

namespace {

constexpr u32 PRECISION_SEEN = 0x11001;   // event ids the aircraft model ignores
constexpr u32 EXACT_PRECISION_SEEN = 0x11002;
constexpr u32 CARELESS_PRECISION_SEEN = 0x11003;
constexpr s32 SERVICE_UPDATE = 6;

extern v700::GaugeHeader probe_header;
extern v700::GaugeHeader exact_header;
extern v700::GaugeHeader careless_header;

u32 x87_precision_bits() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    static const u32 bits[4] = {24, 0, 53, 64};
    return bits[(control >> 8) & 3];
}

void GAUGE_CALL probe_service(GaugeHeader*, s32 code, HostWord) {
    if (code == SERVICE_UPDATE) host_trigger_key_event(PRECISION_SEEN, x87_precision_bits());
}

void GAUGE_CALL exact_service(GaugeHeader*, s32 code, HostWord) {
    if (code == SERVICE_UPDATE) host_trigger_key_event(EXACT_PRECISION_SEEN, x87_precision_bits());
}

void GAUGE_CALL careless_service(GaugeHeader*, s32 code, HostWord) {
    if (code != SERVICE_UPDATE) return;
    host_trigger_key_event(CARELESS_PRECISION_SEEN, x87_precision_bits());
    unsigned short exact = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(exact));
}

v700::StaticImageElement probe_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &probe_header.header},
};
v700::StaticImageElement exact_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &exact_header.header},
};
v700::StaticImageElement careless_background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &careless_header.header},
};

Element* probe_root = &probe_background.header;
Element* exact_root = &exact_background.header;
Element* careless_root = &careless_background.header;

constexpr v700::GaugeHeader probe_gauge(const char* title, Element** root, GaugeServiceHandler handler) {
    return {
        .header = {
            .format_version = GAUGE_VERSION_700,
            .title = title,
            .root_slot = root,
            GAUGE_LIFECYCLE_700,
            .reserved = 0,
            .width_mm = 10,
            .click_areas = nullptr,
            .service_handler = handler,
        },
    };
}

constinit v700::GaugeHeader probe_header = probe_gauge("probe", &probe_root, probe_service);
constinit v700::GaugeHeader exact_header = probe_gauge("exact", &exact_root, exact_f64<exact_service>);
constinit v700::GaugeHeader careless_header = probe_gauge("careless", &careless_root, careless_service);

}  // namespace

GAUGE_MODULE_LINKAGE(&probe_header.header, &exact_header.header, &careless_header.header)
