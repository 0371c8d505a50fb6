// The sound library's three operations, bound by ordinal (1, 7, 14) at
// load time. All arguments and results are 32 bits wide.
//
// The library's calling convention is not known: it may pop its arguments
// (__stdcall) or leave them to the caller (__cdecl). The modules therefore
// never call these directly but through fssound_call (fssound_call.h),
// which is right either way. The declarations name the import library's
// symbols and are what our own libraries define.
#pragma once

#include "../gauge_abi.h"

// Our own libraries are built with __stdcall; a test build of the Win32
// library defines this as __cdecl.
#ifndef FSSOUND_CALL
#define FSSOUND_CALL GAUGE_CALL
#endif

extern "C" {
// 1 when loaded (sound_handle then names the sound), 0 when not.
s32 FSSOUND_CALL fssound_load(u32* sound_handle, const char* path);       // ordinal 1
// 0 when the sound was not played.
s32 FSSOUND_CALL fssound_play(u32 sound_handle, u32 reserved_zero);       // ordinal 7
void FSSOUND_CALL fssound_free(u32* sound_handle);                        // ordinal 14
}
