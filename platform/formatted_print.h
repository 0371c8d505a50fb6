// Formatted printing into a character buffer, with the Windows formatter's
// rules: integers and strings only, at most 1024 characters and the NUL.
#pragma once

#include "../framework/gauge_abi.h"

constexpr int FORMATTED_PRINT_LIMIT = 1024;

s32 platform_format(char* buffer, const char* format, ...);
