// Asynchronous playback of one of the module's own wave resources.
#pragma once

#include "../framework/gauge_abi.h"

// The bits of the Windows call's flags: a resource is played from memory,
// so its flag carries the memory bit too (0x40004 together).
constexpr u32 PLAY_WAVE_ASYNC = 0x0001;
constexpr u32 PLAY_WAVE_MEMORY = 0x0004;
constexpr u32 PLAY_WAVE_RESOURCE = 0x00040000;

// Starts the wave and returns at once; non-zero when it started.
s32 platform_play_module_wave(const char* name, ModuleHandle module, u32 flags);
