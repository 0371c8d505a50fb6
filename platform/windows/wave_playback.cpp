/*
 * Plays a wave through PlaySoundA; `flags` decide whether `name` means a file, a resource or
 * memory.
 */
#include "../wave_playback.h"

#include <windows.h>
#include <mmsystem.h>

s32 platform_play_module_wave(const char* name, ModuleHandle module, u32 flags) {
    return PlaySoundA(name, static_cast<HMODULE>(module), flags) ? 1 : 0;
}
