// Asynchronous playback of one of the module's own wave resources.
#pragma once

#include "../framework/gauge_abi.h"

constexpr u32 PLAY_WAVE_ASYNC = 0x0001;
constexpr u32 PLAY_WAVE_NO_DEFAULT = 0x0004;
constexpr u32 PLAY_WAVE_RESOURCE = 0x00040000;

// Starts the wave and returns at once; non-zero when it started.
s32 platform_play_module_wave(const char* name, ModuleHandle module, u32 flags);
