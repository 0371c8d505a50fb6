// A setting of the process's environment, for what a module lets the user
// move (the mixture trace's place).
#pragma once

#include "../framework/gauge_abi.h"

// Copies the value of the environment variable `name` into `out`; non-zero
// when it is set, not empty and fits in `capacity` - 1 characters.
s32 platform_setting(const char* name, char* out, u32 capacity);
