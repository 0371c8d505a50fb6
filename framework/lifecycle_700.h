// The one set of lifecycle routines of a version-700 module. Each forwards
// the root of the first gauge in Linkage, read at every call, whichever
// header the host took the routine from.
#pragma once

#include "gauge_records.h"

void GAUGE_CALL lifecycle_700_query(void);
void GAUGE_CALL lifecycle_700_install(ModuleHandle module_instance);
void GAUGE_CALL lifecycle_700_initialize(void);
void GAUGE_CALL lifecycle_700_update(void);
void GAUGE_CALL lifecycle_700_generate(u32 phase);
void GAUGE_CALL lifecycle_700_draw(void);
void GAUGE_CALL lifecycle_700_kill(void);

// The seven header fields, in header order, for a designated initialiser.
#define GAUGE_LIFECYCLE_700                        \
    .on_query = lifecycle_700_query,               \
    .on_install = lifecycle_700_install,           \
    .on_initialize = lifecycle_700_initialize,     \
    .on_update = lifecycle_700_update,             \
    .on_generate = lifecycle_700_generate,         \
    .on_draw = lifecycle_700_draw,                 \
    .on_kill = lifecycle_700_kill
