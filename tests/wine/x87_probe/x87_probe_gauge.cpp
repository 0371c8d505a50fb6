// A test module that reports the x87 precision control its code runs
// under: at every update it sends event 0x11001 with the precision in bits
// (24, 53 or 64; 0 for the reserved setting). It shows that the host's
// setting reaches module code and stays there while modules load.
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

namespace {

constexpr u32 PRECISION_SEEN = 0x11001;   // an event id the aircraft model ignores

extern v700::GaugeHeader probe_header;

u32 x87_precision_bits() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    static const u32 bits[4] = {24, 0, 53, 64};
    return bits[(control >> 8) & 3];
}

void GAUGE_CALL probe_service(GaugeHeader*, s32 code, HostWord) {
    if (code == 6) host_trigger_key_event(PRECISION_SEEN, x87_precision_bits());
}

v700::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &probe_header.header},
};

Element* probe_root = &background.header;

v700::GaugeHeader probe_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "probe",
        .root_slot = &probe_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 10,
        .click_areas = nullptr,
        .service_handler = probe_service,
    },
};

}  // namespace

GAUGE_MODULE_LINKAGE(&probe_header.header)
