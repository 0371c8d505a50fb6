// The engine control module's five gauges, in Linkage order, and the
// little the gauge files share.
#pragma once

#include "framework/gauge_records.h"

extern v700::GaugeHeader plsw_header;
extern v700::GaugeHeader gpsw_header;
extern v700::GaugeHeader igns_header;
extern v700::GaugeHeader thrt_header;
extern v700::GaugeHeader mixt_header;

// A token variable's present value, read through a record made for the call.
f64 token_value(u32 token_id);

// Toward zero, as the x86 conversion does: out of range (or NaN) gives
