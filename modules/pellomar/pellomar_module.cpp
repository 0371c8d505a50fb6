// The engine control module: panel-light and GPS switches, ignition key,
// throttle and mixture levers, and its own click player.
#include "framework/host_calls.h"
#include "framework/module_exports.h"
#include "pellomar.h"

f64 token_value(u32 token_id) {
    ModuleVar var = {.token_id = token_id};
    host_lookup_var(&var);
    return module_var_f64(&var);
}

GAUGE_MODULE_LINKAGE(&plsw_header.header, &gpsw_header.header, &igns_header.header, &thrt_header.header,
                     &mixt_header.header)
