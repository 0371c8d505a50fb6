// The sound library's three operations, bound by ordinal (1, 7, 14) at
// load time. All arguments and results are 32 bits wide.
#pragma once

#include "../gauge_abi.h"

#define FSSOUND_CALL GAUGE_CALL

extern "C" {
// 1 when loaded (sound_handle then names the sound), 0 when not.
s32 FSSOUND_CALL fssound_load(u32* sound_handle, const char* path);       // ordinal 1
// 0 when the sound was not played.
s32 FSSOUND_CALL fssound_play(u32 sound_handle, u32 reserved_zero);       // ordinal 7
void FSSOUND_CALL fssound_free(u32* sound_handle);                        // ordinal 14
}
