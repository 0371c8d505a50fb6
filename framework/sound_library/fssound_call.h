// Calls into the sound library that hold whichever calling convention the
// library uses for its operations, __stdcall or __cdecl.
#pragma once

#include "../gauge_abi.h"

using FssoundOperation = void (*)(void);

#if defined(_WIN32) && !defined(_WIN64)
// Calls `operation` with the two words `first`, `second` and returns its
// 32-bit result. The stack pointer is kept in a register the operation
// must preserve under either convention and put back after the call, so an
// operation that pops its arguments and one that leaves them both return
// to a balanced stack. An operation of one argument reads only `first`.
extern "C" s32 fssound_call(FssoundOperation operation, u32 first, u32 second);
#endif

// The three operations the radio modules use.
s32 fssound_call_load(u32* sound_handle, const char* path);
s32 fssound_call_play(u32 sound_handle, u32 reserved_zero);
void fssound_call_free(u32* sound_handle);
