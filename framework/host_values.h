// Turning the host's f64 values into the integers the gauges compare.
#pragma once

#include "gauge_abi.h"

// Truncation toward zero to a signed 32-bit integer. A value out of range,
// or no number at all, gives 0x80000000, as the 32-bit x86 conversion
// does, so every f64 the host holds has a defined result.
inline s32 truncate_to_s32(f64 value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return static_cast<s32>(0x80000000u);
    return static_cast<s32>(value);
}
