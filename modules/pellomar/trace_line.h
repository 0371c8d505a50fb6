// The mixture trace's line, "%d => %f\n", written without printf: the
// number is converted exactly from its bits in integer arithmetic, so the
// digits are the same whatever the process's x87 precision control, and
// the same as the C library's on an exact implementation (round half to
// even on the value's exact decimal expansion).
#pragma once

#include <cstddef>

#include "framework/gauge_abi.h"

// Room for any line: sign, 309 integer digits, point, six decimals, the
// offset and the arrow.
inline constexpr size_t TRACE_LINE_CAPACITY = 352;

// Writes "OFFSET => VALUE\n" and a terminating NUL into out, which holds
// TRACE_LINE_CAPACITY bytes; returns the length without the NUL.
size_t format_trace_line(char* out, int offset, f64 value);

// The value alone as "%f" prints it ("inf", "-nan" and so on included);
// out holds TRACE_LINE_CAPACITY bytes. Returns the length.
size_t format_fixed6(char* out, f64 value);
