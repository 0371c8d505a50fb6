// The panel utility module: nine version-700 gauges sharing one set of
// lifecycle routines, which forward the root of the first gauge in Linkage.
#pragma once

#include "framework/gauge_records.h"

void GAUGE_CALL marvik_query(void);
void GAUGE_CALL marvik_install(ModuleHandle module_instance);
void GAUGE_CALL marvik_initialize(void);
void GAUGE_CALL marvik_update(void);
void GAUGE_CALL marvik_generate(u32 phase);
void GAUGE_CALL marvik_draw(void);
void GAUGE_CALL marvik_kill(void);

// The seven header fields, in header order, for a designated initialiser
// placed right after .root_slot.
#define MARVIK_LIFECYCLE                    \
    .on_query = marvik_query,               \
    .on_install = marvik_install,           \
    .on_initialize = marvik_initialize,     \
    .on_update = marvik_update,             \
    .on_generate = marvik_generate,         \
    .on_draw = marvik_draw,                 \
    .on_kill = marvik_kill

// The gauge headers, in Linkage order.
extern v700::GaugeHeader trim_header;
extern v700::GaugeHeader fuel_selector_header;
extern v700::GaugeHeader toggle_yoke_header;
extern v700::GaugeHeader toggle_gps_header;
extern v700::GaugeHeader toggle_down_header;
extern v700::GaugeHeader compass_header;
extern v700::GaugeHeader starter_header;
extern v700::GaugeHeader flaps_header;
extern v700::GaugeHeader toggle_compass_header;
