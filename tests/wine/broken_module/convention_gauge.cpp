// A test module built twice from this file: as it should be, and with one
// deliberate mistake (CONVENTION_MISTAKE): its service handler uses the
// compiler's default calling convention instead of the host's, and a cast
// silences the compiler. Natively (x86-64) both builds are one program; on
// 32-bit Windows the mistaken handler leaves the host's stack 12 bytes off
// after every call, which a run of the real DLL must expose.
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

#if defined(CONVENTION_MISTAKE)
#define HANDLER_CALL
#else
#define HANDLER_CALL GAUGE_CALL
#endif

namespace {

constexpr u32 UPDATE_SEEN = 0x11000;   // an event id the aircraft model ignores

u32 updates = 0;

extern v700::GaugeHeader convention_header;

// Each update is reported with its count, so a run shows every call.
void HANDLER_CALL convention_service(GaugeHeader*, s32 code, HostWord) {
    if (code == 6) host_trigger_key_event(UPDATE_SEEN, ++updates);
}

v700::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &convention_header.header},
};

Element* convention_root = &background.header;

v700::GaugeHeader convention_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "convention",
        .root_slot = &convention_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 10,
        .click_areas = nullptr,
        .service_handler = reinterpret_cast<GaugeServiceHandler>(convention_service),
    },
};

}  // namespace

GAUGE_MODULE_LINKAGE(&convention_header.header)
